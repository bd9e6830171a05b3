// Builds an archive of up to four stored entries spread over a source of up
// to some 2^36 bytes held sparsely in memory (the bytes between records read
// as zeros, nothing allocated for them), so that its entries, central
// directory and end records lie past 4 GiB and take the Zip64 fields; the
// input chooses the gaps, each entry's bytes (and a run of zeros after them,
// read from a gap), whether its local header carries Zip64 sizes, the
// threads, and, for some inputs, bytes to overwrite in the records. It also
// encodes headers and end records with sizes, offsets and counts the input
// chooses and decodes them again. Aborts, a finding, on:
// - a header or end record whose fields do not decode to what was encoded;
// - an intact archive whose directory is not exactly the entries written
//   (names, sizes, CRCs, offsets), whose test does not pass, or whose open
//   is not done or leaves other files than the entries' bytes;
// - for an overwritten archive, anything raised but an archive or file
//   error, a test and an open that disagree, an open that did not succeed
//   and changed the folder, or a successful one whose files are not what
//   the entries decode to.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/crc32.h"
#include "archive/zip_format.h"
#include "archive/zip_records.h"
#include "fuzz/folder_checks.h"
#include "fuzz/input_bytes.h"
#include "fuzz/scratch_folder.h"
#include "interfaces/byte_source.h"
#include "platform/file_handle.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "zip64_sparse_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

// A source of `size` bytes that holds only a few stretches of them; every
// other byte reads as zero.
class SparseSource final : public interfaces::IByteSource {
 public:
  void Put(std::uint64_t offset, std::string bytes) {
    end_ = std::max(end_, offset + bytes.size());
    stretches_.emplace_back(offset, std::move(bytes));
  }
  std::vector<std::pair<std::uint64_t, std::string>>& Stretches() { return stretches_; }

  std::uint64_t Size() const override { return end_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (offset >= end_) {
      return 0;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - offset));
    auto* out = static_cast<unsigned char*>(buffer);
    std::memset(out, 0, count);
    for (const auto& [at, bytes] : stretches_) {
      const std::uint64_t from = std::max(at, offset);
      const std::uint64_t to = std::min(at + bytes.size(), offset + count);
      if (from < to) {
        std::memcpy(out + (from - offset), bytes.data() + (from - at),
                    static_cast<std::size_t>(to - from));
      }
    }
    return count;
  }

 private:
  std::vector<std::pair<std::uint64_t, std::string>> stretches_;
  std::uint64_t end_ = 0;
};

// A valid DOS time (2021-01-01 12:00), which the reader keeps as it is.
constexpr std::uint32_t kDosTime = (41U << 25 | 1U << 21 | 1U << 16) | (12U << 11);

bool SameFields(const archive::TZipHeaderInfo& a, const archive::TZipHeaderInfo& b) {
  return a.flags == b.flags && a.method == b.method && a.dosDateTime == b.dosDateTime &&
         a.crc32 == b.crc32 && a.compressedSize == b.compressedSize &&
         a.uncompressedSize == b.uncompressedSize && a.externalAttributes == b.externalAttributes &&
         a.localHeaderOffset == b.localHeaderOffset && a.fileName == b.fileName &&
         a.folderPart == b.folderPart && a.comment == b.comment && a.encrypted == b.encrypted;
}

// Encodes a central header, a local header and end records with the
// values the input chooses, and decodes them again.
void RoundTripFields(fuzzing::InputBytes& in) {
  archive::TZipHeaderInfo entry;
  entry.dosDateTime = kDosTime;
  entry.crc32 = static_cast<std::uint32_t>(in.Number(4));
  // Around the 32-bit limit, or anywhere below 2^40.
  const auto value = [&in]() {
    const std::uint64_t raw = in.Number(5);
    return (raw & 1) != 0 ? 0xFFFFFFFFULL - 8 + ((raw >> 1) & 15) : raw >> 1;
  };
  entry.compressedSize = value();
  entry.uncompressedSize = value();
  entry.localHeaderOffset = value();
  entry.fileName = "entry.bin";
  entry.comment = in.Text(in.Number(1) % 8);
  const std::string central = archive::zip::EncodeCentralHeader(entry, entry.fileName);
  archive::TZipHeaderInfo back;
  const auto frame = archive::zip::DecodeCentralHeader(central, back);
  if (!frame || frame->signature != archive::kCentralHeaderSignature ||
      central.size() != archive::zip::kCentralHeaderSize + frame->VariableSize()) {
    Finding("a central header does not decode");
  }
  const std::string_view rest = std::string_view(central).substr(archive::zip::kCentralHeaderSize);
  archive::zip::DecodeHeaderTail(back, rest.substr(0, frame->nameLength),
                                 rest.substr(frame->nameLength, frame->extraLength),
                                 rest.substr(frame->nameLength + frame->extraLength));
  if (!SameFields(entry, back)) {
    Finding("a central header's fields did not round-trip");
  }

  const bool zip64Sizes = (in.Number(1) & 1) != 0;
  const std::string local = archive::zip::EncodeLocalHeader(entry, entry.fileName, zip64Sizes);
  archive::TZipHeaderInfo localBack;
  localBack.localHeaderOffset = entry.localHeaderOffset;
  const auto localFrame = archive::zip::DecodeLocalHeader(local, localBack);
  if (!localFrame || local.size() != archive::zip::kLocalHeaderSize + localFrame->VariableSize()) {
    Finding("a local header does not decode");
  }
  const std::string_view localRest = std::string_view(local).substr(archive::zip::kLocalHeaderSize);
  archive::zip::DecodeHeaderTail(localBack, localRest.substr(0, localFrame->nameLength),
                                 localRest.substr(localFrame->nameLength), {});
  if (localBack.compressedSize != entry.compressedSize ||
      localBack.uncompressedSize != entry.uncompressedSize || localBack.crc32 != entry.crc32) {
    Finding("a local header's sizes did not round-trip");
  }

  archive::TEndCentral end;
  end.totalEntries = (in.Number(1) & 1) != 0 ? 0xFFFF - 2 + in.Number(1) % 4 : in.Number(3);
  end.entriesOnDisk = end.totalEntries;
  end.centralDirectorySize = value();
  end.centralDirectoryOffset = value();
  end.comment = in.Text(in.Number(1) % 8);
  const std::string records = archive::zip::EncodeEndRecords(end);
  const bool zip64 = records.size() > archive::zip::kEndRecordSize + end.comment.size();
  const std::size_t endAt = records.size() - archive::zip::kEndRecordSize - end.comment.size();
  auto decoded = archive::zip::DecodeEndRecord(std::string_view(records).substr(endAt));
  if (!decoded) {
    Finding("an end record does not decode");
  }
  if (zip64) {
    const auto locator = archive::zip::DecodeZip64Locator(
        std::string_view(records).substr(archive::zip::kZip64EndRecordSize));
    const auto record = archive::zip::DecodeZip64EndRecord(records);
    if (!locator || *locator != end.centralDirectoryOffset + end.centralDirectorySize || !record) {
      Finding("a Zip64 end record or locator does not decode");
    }
    archive::zip::ApplyZip64EndRecord(*decoded, *record);
  }
  if (decoded->totalEntries != end.totalEntries || decoded->entriesOnDisk != end.entriesOnDisk ||
      decoded->centralDirectorySize != end.centralDirectorySize ||
      decoded->centralDirectoryOffset != end.centralDirectoryOffset ||
      decoded->comment != end.comment || decoded->zip64 != zip64) {
    Finding("the end records' fields did not round-trip");
  }
}

struct Written {
  archive::TZipHeaderInfo entry;
  std::string bytes;
};

// How an operation ended.
enum class Ending { Returned, ArchiveError, FileError };

template <typename Op>
Ending Run(Op op) {
  try {
    op();
  } catch (const archive::EArchiveError&) {
    return Ending::ArchiveError;
  } catch (const platform::EFileError&) {
    return Ending::FileError;
  }
  return Ending::Returned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-zip64-");
  fuzzing::InputBytes in(data, size);
  const std::uint64_t flags = in.Number(1);
  const bool overwrite = (flags & 1) != 0;
  ::setenv("LOMRE_THREADS", (flags & 2) != 0 ? "2" : "1", 1);
  const std::size_t count = 1 + in.Number(1) % 4;

  // The entries, each after a gap; the first at the start, so an archive
  // whose directory is lost is salvaged from its local headers at once.
  SparseSource source;
  std::vector<Written> written;
  std::uint64_t at = 0;
  archive::TEndCentral end;
  std::string directory;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t gap = i == 0 ? 0 : in.Number(4) << 2;
    const bool zip64Sizes = (in.Number(1) & 1) != 0;
    std::string bytes = in.Text(in.Number(1) * 8);
    const std::size_t zeros = static_cast<std::size_t>(in.Number(2) % 2048) * 128;
    at += gap;
    Written item;
    item.entry.versionMadeBy = 20;
    item.entry.dosDateTime = kDosTime;
    item.entry.localHeaderOffset = at;
    item.entry.fileName = "entry" + std::to_string(i) + ".bin";
    item.entry.externalAttributes = 0x20;
    item.bytes = bytes + std::string(zeros, '\0');
    item.entry.compressedSize = item.entry.uncompressedSize = item.bytes.size();
    item.entry.crc32 = archive::Crc32(0, reinterpret_cast<const unsigned char*>(item.bytes.data()),
                                      item.bytes.size());
    const std::string local =
        archive::zip::EncodeLocalHeader(item.entry, item.entry.fileName, zip64Sizes);
    const std::uint64_t dataAt = at + local.size();
    source.Put(at, local + bytes);
    at = dataAt + item.bytes.size();
    directory += archive::zip::EncodeCentralHeader(item.entry, item.entry.fileName);
    written.push_back(std::move(item));
  }
  at += in.Number(4) << 2;
  end.totalEntries = end.entriesOnDisk = count;
  end.centralDirectoryOffset = at;
  end.centralDirectorySize = directory.size();
  source.Put(at, directory + archive::zip::EncodeEndRecords(end));

  // Bytes of the records overwritten: which stretch, where in it, what.
  if (overwrite) {
    auto& stretches = source.Stretches();
    for (int k = 0; k < 8 && !in.Done(); ++k) {
      auto& [offset, bytes] = stretches[in.Number(1) % stretches.size()];
      const std::uint64_t place = in.Number(2);
      const auto value = static_cast<char>(in.Number(1));
      // The first local header's signature and version stay: without them
      // a reader whose directory is lost looks for a local header through
      // every byte of the source, 16 GiB of zeros.
      const std::size_t keep = offset == 0 ? 6 : 0;
      if (bytes.size() > keep) {
        bytes[keep + place % (bytes.size() - keep)] = value;
      }
    }
  } else {
    RoundTripFields(in);
  }

  archive::TArchiveReader reader;
  reader.SetSource(&source);
  const std::string dest = scratch / "dest";
  const Ending listed = Run([&] { reader.ReadDirectory(); });
  if (!overwrite) {
    if (listed != Ending::Returned || reader.Entries().size() != written.size()) {
      Finding("the directory was not read back");
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (!SameFields(reader.Entries()[i], written[i].entry)) {
        Finding("an entry's fields did not read back:", written[i].entry.fileName);
      }
    }
  }

  // An overwritten size may claim gigabytes of the zeros between records:
  // a reader rightly copies them all, which is no fault and only fills the
  // scratch folder. The intact entries are far smaller.
  constexpr std::uint64_t kMostClaimed = std::uint64_t{4} << 20;
  for (const auto& entry : reader.Entries()) {
    if (entry.compressedSize > kMostClaimed || entry.uncompressedSize > kMostClaimed) {
      return 0;
    }
  }

  bool passed = false;
  const Ending tested = Run([&] { passed = reader.TestAll(); });
  if (!overwrite && (tested != Ending::Returned || !passed)) {
    Finding("the test of an intact archive did not pass");
  }

  const fuzzing::Files held = fuzzing::PrepareFolder(dest, reader.Entries());
  const auto before = fuzzing::Snapshot(scratch.Path(), kTarget);
  reader.SetDestDir(dest);
  archive::ExtractionResult result;
  const Ending opened = Run([&] { result = reader.ExtractAllOrNothing(); });
  const bool done =
      opened == Ending::Returned && result.outcome == archive::ExtractionResult::Outcome::Done;
  if (!overwrite && !done) {
    Finding("the open of an intact archive was not done");
  }
  if (tested == Ending::Returned && passed &&
      (opened == Ending::ArchiveError ||
       result.outcome == archive::ExtractionResult::Outcome::DamagedEntry)) {
    Finding("the test passed, the open found a damaged entry");
  }
  if (done && !reader.Entries().empty() && !(tested == Ending::Returned && passed)) {
    Finding("the open was done, the test did not pass");
  }
  if (!done) {
    if (fuzzing::Snapshot(scratch.Path(), kTarget) != before) {
      Finding("an open that did not succeed changed the folder");
    }
  } else {
    fuzzing::Files files = held;
    if (const auto wrong = fuzzing::WrongAfterOpen(source, reader.Entries(), dest, files)) {
      Finding(wrong->c_str());
    }
    if (!overwrite) {
      for (const auto& item : written) {
        if (files[item.entry.fileName] != item.bytes) {
          Finding("a file is not its entry's bytes:", item.entry.fileName);
        }
      }
    }
  }
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }
  return 0;
}
