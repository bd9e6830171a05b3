// Owner of one zlib stream that inflates raw Deflate data (no zlib header,
// no Adler-32 trailer): the stream is ended when the owner goes away.
#pragma once

#include <zlib.h>

#include <cstddef>

namespace archive {

class ZlibInflater {
 public:
  // Raises EZCompressionError when zlib cannot set the stream up.
  ZlibInflater();
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Hands zlib the next compressed bytes; they must stay valid until
  // InputLeft() is 0.
  void SetInput(const unsigned char* data, std::size_t size);
  std::size_t InputLeft() const { return stream_.avail_in; }

  struct Step {
    std::size_t produced = 0;  // bytes written to the output buffer
    bool streamEnd = false;    // the Deflate stream is complete
  };
  // Inflates as much as fits into `out`. A step that can make no progress
  // (input used up) produces 0 bytes; any other zlib failure raises
  // EZCompressionError.
  Step Inflate(unsigned char* out, std::size_t outSize);

 private:
  z_stream stream_{};
};

}  // namespace archive
