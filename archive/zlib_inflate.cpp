// Raw Inflate through one zlib stream.
#include "archive/zlib_inflate.h"

#include "archive/archive_error.h"

namespace archive {

namespace {

// Negative window bits select raw Deflate, as ZIP entries store it.
constexpr int kRawDeflateWindowBits = -15;

}  // namespace

ZlibInflater::ZlibInflater() {
  if (inflateInit2(&stream_, kRawDeflateWindowBits) != Z_OK) {
    throw EZCompressionError();
  }
}

ZlibInflater::~ZlibInflater() { inflateEnd(&stream_); }

void ZlibInflater::SetInput(const unsigned char* data, std::size_t size) {
  // zlib never writes through next_in; its type is only missing the const.
  stream_.next_in = const_cast<unsigned char*>(data);  // NOLINT
  stream_.avail_in = static_cast<uInt>(size);
}

ZlibInflater::Step ZlibInflater::Inflate(unsigned char* out, std::size_t outSize) {
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(outSize);
  const int result = inflate(&stream_, Z_NO_FLUSH);
  Step step;
  step.produced = outSize - stream_.avail_out;
  if (result == Z_STREAM_END) {
    step.streamEnd = true;
  } else if (result == Z_BUF_ERROR) {
    // No progress was possible: the caller decides whether more input is
    // coming or the stream was cut short.
  } else if (result < 0 || result == Z_NEED_DICT) {
    throw EZCompressionError();
  }
  return step;
}

}  // namespace archive
