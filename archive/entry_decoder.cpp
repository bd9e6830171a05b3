// Decodes one entry's data (Deflate or stored) and checks its size and CRC-32.
#include "archive/entry_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "archive/archive_error.h"
#include "archive/raw_inflate.h"
#include "archive/zip_format.h"

namespace archive {

namespace {

// Compressed data are fetched in chunks of 32 KiB; decoded output is handed
// on in blocks of 256 KiB, which keeps zlib and the writes to disk in long
// runs (memory stays the same whatever the entry's size).
constexpr std::size_t kChunkSize = 32768;
constexpr std::size_t kOutputSize = std::size_t{256} * 1024;

// Counts and checksums the output, and stops it at the first byte beyond
// the entry's size so a hostile entry cannot make the sink write more.
class CheckedOutput {
 public:
  CheckedOutput(const DecodeSink& sink, std::uint64_t expectedSize)
      : sink_(sink), expected_(expectedSize) {}

  // False once the output has grown beyond the expected size.
  bool Put(const unsigned char* data, std::size_t size) {
    if (size == 0) {
      return true;
    }
    if (size > expected_ - written_) {
      tooLarge_ = true;
      return false;
    }
    crc_ = crc32_z(crc_, data, size);
    written_ += size;
    sink_(data, size);
    return true;
  }

  DecodeResult Verdict(std::uint32_t storedCrc) const {
    if (tooLarge_) {
      return DecodeResult::TooLarge;
    }
    if (written_ != expected_) {
      return DecodeResult::TooSmall;
    }
    // A stored CRC-32 of 0 is taken as "not recorded".
    if (storedCrc != 0 && storedCrc != crc_) {
      return DecodeResult::CrcMismatch;
    }
    return DecodeResult::Passed;
  }

 private:
  const DecodeSink& sink_;
  std::uint64_t expected_;
  std::uint64_t written_ = 0;
  uLong crc_ = crc32_z(0, nullptr, 0);
  bool tooLarge_ = false;
};

// Takes the next piece of compressed data, up to one buffer.
std::size_t NextCompressed(const CompressedReader& read, std::vector<unsigned char>& buffer,
                           std::uint64_t& remaining) {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
  read(buffer.data(), want);
  remaining -= want;
  return want;
}

DecodeResult CopyStored(const TZipHeaderInfo& entry, const CompressedReader& read,
                        CheckedOutput& output) {
  std::vector<unsigned char> buffer(kChunkSize);
  std::uint64_t remaining = entry.compressedSize;
  while (remaining > 0) {
    const std::size_t got = NextCompressed(read, buffer, remaining);
    if (!output.Put(buffer.data(), got)) {
      break;
    }
  }
  return output.Verdict(entry.crc32);
}

DecodeResult Inflate(const TZipHeaderInfo& entry, const CompressedReader& read,
                     CheckedOutput& output, Inflater kind) {
  std::vector<unsigned char> in(kChunkSize);
  // Kept for the thread's next entry: allocating and zeroing 256 KiB for
  // every entry costs more than inflating a small one.
  thread_local std::vector<unsigned char> out(kOutputSize);
  std::uint64_t remaining = entry.compressedSize;
  const std::unique_ptr<IRawInflater> inflater = MakeInflater(kind);
  if (!inflater) {
    throw EZCompressionError();
  }
  while (true) {
    if (inflater->InputLeft() == 0 && remaining > 0) {
      const std::size_t got = NextCompressed(read, in, remaining);
      inflater->SetInput(in.data(), got);
    }
    const std::size_t inputBefore = inflater->InputLeft();
    const auto step = inflater->Inflate(out.data(), out.size());
    if (!output.Put(out.data(), step.produced)) {
      return DecodeResult::TooLarge;
    }
    if (step.streamEnd) {
      return output.Verdict(entry.crc32);
    }
    // Room was left in the output, so the inflater wants input that is not
    // there.
    if (step.produced < out.size() && inflater->InputLeft() == 0 && remaining == 0) {
      return DecodeResult::IncompleteStream;
    }
    // A step that neither took input nor gave output would repeat forever.
    if (step.produced == 0 && inflater->InputLeft() == inputBefore && inputBefore > 0) {
      throw EZCompressionError();
    }
  }
}

}  // namespace

DecodeResult DecodableEntry(const TZipHeaderInfo& entry) {
  if (entry.encrypted) {
    return DecodeResult::Encrypted;
  }
  if (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) {
    return DecodeResult::UnknownMethod;
  }
  return DecodeResult::Passed;
}

void SeekToEntryData(ArchiveInput& input, const TZipHeaderInfo& entry) {
  input.Seek(entry.localHeaderOffset);
  TZipHeaderInfo local;
  const auto frame = zip::DecodeLocalHeader(input.ReadString(zip::kLocalHeaderSize), local);
  if (!frame) {
    throw EFatalUnzipError();
  }
  // The central directory's sizes hold; a streamed entry's local header has
  // none. Only the lengths of the local name and extra field are taken.
  input.Skip(frame->VariableSize());
}

DecodeResult DecodeEntryData(const TZipHeaderInfo& entry, const CompressedReader& read,
                             const DecodeSink& sink, Inflater inflater) {
  CheckedOutput output(sink, entry.uncompressedSize);
  if (entry.method == zip::kMethodStored) {
    return CopyStored(entry, read, output);
  }
  return Inflate(entry, read, output, inflater);
}

DecodeResult DecodeEntryData(const TZipHeaderInfo& entry, const CompressedReader& read,
                             const DecodeSink& sink) {
  return DecodeEntryData(entry, read, sink, ReaderInflater());
}

DecodeResult DecodeEntry(ArchiveInput& input, const TZipHeaderInfo& entry, const DecodeSink& sink,
                         const ConsumedCallback& consumed) {
  if (const auto decodable = DecodableEntry(entry); decodable != DecodeResult::Passed) {
    return decodable;
  }
  SeekToEntryData(input, entry);
  const CompressedReader read = [&input, &consumed](unsigned char* buffer, std::size_t size) {
    if (input.Read(buffer, size) != size) {
      throw EFatalUnzipError();
    }
    if (consumed) {
      consumed(size);
    }
  };
  return DecodeEntryData(entry, read, sink);
}

}  // namespace archive
