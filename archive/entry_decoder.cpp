// Decodes one entry's data (Deflate or stored) and checks its size and CRC-32.
#include "archive/entry_decoder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive_error.h"
#include "archive/crc32.h"
#include "archive/output_relay.h"
#include "archive/raw_inflate.h"
#include "archive/zip_format.h"
#include "platform/thread_start.h"

namespace archive {

namespace {

// Compressed data are fetched in chunks of 32 KiB (stored data are handed
// on in them); inflated output is handed on in blocks of 256 KiB, which
// keeps the inflater and the writes to disk in long runs (memory stays the
// same whatever the entry's size).
constexpr std::size_t kChunkSize = 32768;
constexpr std::size_t kOutputSize = OutputRelay::kBufferSize;

// Counts the output and stops it at the first byte beyond the entry's size,
// so a hostile entry cannot make the sink write more; checksums it and hands
// it to the sink, here or, through a relay, on a second thread.
class CheckedOutput {
 public:
  CheckedOutput(const DecodeSink& sink, std::uint64_t expectedSize, OutputRelay* relay)
      : sink_(sink), expected_(expectedSize), relay_(relay) {}

  // Where the next output goes, BufferSize() bytes.
  unsigned char* Buffer() {
    if (relay_ != nullptr) {
      return relay_->Buffer();
    }
    // Kept for the thread's next entry: allocating and zeroing 256 KiB for
    // every entry costs more than inflating a small one.
    thread_local std::vector<unsigned char> out(kOutputSize);
    return out.data();
  }
  static constexpr std::size_t BufferSize() { return kOutputSize; }

  // Takes the first `size` bytes of Buffer(); false once the output has
  // grown beyond the expected size.
  bool Put(std::size_t size) {
    if (size == 0) {
      return true;
    }
    if (size > expected_ - written_) {
      tooLarge_ = true;
      return false;
    }
    written_ += size;
    if (relay_ != nullptr) {
      relay_->Pass(size);
      return true;
    }
    const unsigned char* data = Buffer();
    crc_ = Crc32(crc_, data, size);
    sink_(data, size);
    return true;
  }

  DecodeResult Verdict(std::uint32_t storedCrc) {
    if (tooLarge_) {
      return DecodeResult::TooLarge;
    }
    if (written_ != expected_) {
      return DecodeResult::TooSmall;
    }
    const std::uint32_t crc = relay_ != nullptr ? relay_->Finish() : crc_;
    // A stored CRC-32 of 0 is taken as "not recorded".
    if (storedCrc != 0 && storedCrc != crc) {
      return DecodeResult::CrcMismatch;
    }
    return DecodeResult::Passed;
  }

 private:
  const DecodeSink& sink_;
  std::uint64_t expected_;
  OutputRelay* relay_;
  std::uint64_t written_ = 0;
  std::uint32_t crc_ = 0;
  bool tooLarge_ = false;
};

// Takes the next piece of compressed data, up to `capacity` bytes.
std::size_t NextCompressed(const CompressedReader& read, unsigned char* buffer,
                           std::size_t capacity, std::uint64_t& remaining) {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, capacity));
  read(buffer, want);
  remaining -= want;
  return want;
}

DecodeResult CopyStored(const TZipHeaderInfo& entry, const CompressedReader& read,
                        CheckedOutput& output) {
  std::uint64_t remaining = entry.compressedSize;
  while (remaining > 0) {
    const std::size_t got = NextCompressed(read, output.Buffer(), kChunkSize, remaining);
    if (!output.Put(got)) {
      break;
    }
  }
  return output.Verdict(entry.crc32);
}

DecodeResult Inflate(const TZipHeaderInfo& entry, const CompressedReader& read,
                     CheckedOutput& output, Inflater kind) {
  std::vector<unsigned char> in(kChunkSize);
  std::uint64_t remaining = entry.compressedSize;
  const std::unique_ptr<IRawInflater> inflater = MakeInflater(kind);
  if (!inflater) {
    throw EZCompressionError();
  }
  constexpr std::size_t outSize = CheckedOutput::BufferSize();
  while (true) {
    if (inflater->InputLeft() == 0 && remaining > 0) {
      const std::size_t got = NextCompressed(read, in.data(), in.size(), remaining);
      inflater->SetInput(in.data(), got);
    }
    const std::size_t inputBefore = inflater->InputLeft();
    const auto step = inflater->Inflate(output.Buffer(), outSize);
    if (!output.Put(step.produced)) {
      return DecodeResult::TooLarge;
    }
    if (step.streamEnd) {
      return output.Verdict(entry.crc32);
    }
    // Room was left in the output, so the inflater wants input that is not
    // there.
    if (step.produced < outSize && inflater->InputLeft() == 0 && remaining == 0) {
      return DecodeResult::IncompleteStream;
    }
    // A step that neither took input nor gave output would repeat forever.
    if (step.produced == 0 && inflater->InputLeft() == inputBefore && inputBefore > 0) {
      throw EZCompressionError();
    }
  }
}

DecodeResult Decode(const TZipHeaderInfo& entry, const CompressedReader& read,
                    CheckedOutput& output, Inflater inflater) {
  if (entry.method == zip::kMethodStored) {
    return CopyStored(entry, read, output);
  }
  return Inflate(entry, read, output, inflater);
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
  CheckedOutput output(sink, entry.uncompressedSize, nullptr);
  return Decode(entry, read, output, inflater);
}

DecodeResult DecodeEntryDataOverlapped(const TZipHeaderInfo& entry, const CompressedReader& read,
                                       const DecodeSink& sink, Inflater inflater) {
  std::optional<OutputRelay> relay;
  try {
    relay.emplace(sink);
  } catch (const platform::EThreadStart&) {
    // No second thread to be had: the same work on this one.
    return DecodeEntryData(entry, read, sink, inflater);
  }
  CheckedOutput output(sink, entry.uncompressedSize, &*relay);
  DecodeResult result = DecodeResult::Passed;
  try {
    result = Decode(entry, read, output, inflater);
  } catch (...) {
    // Output the sink took before this point was written first when decoded
    // on one thread, so a failure of the sink with it wins, as it would there.
    relay->Finish();
    throw;
  }
  relay->Finish();
  return result;
}

DecodeResult DecodeEntryDataOverlapped(const TZipHeaderInfo& entry, const CompressedReader& read,
                                       const DecodeSink& sink) {
  return DecodeEntryDataOverlapped(entry, read, sink, ReaderInflater());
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
