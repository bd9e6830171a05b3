#include "archive/archive_writer.h"

#include <zlib.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_output.h"
#include "archive/name_encoding.h"
#include "archive/zip_format.h"
#include "archive/zlib_deflate.h"
#include "platform/ascii_case.h"
#include "platform/code_page.h"
#include "platform/dos_time.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"

namespace archive {

namespace {

using zip::kMax32;
using zip::Overflows32;

constexpr int kDefaultPackLevel = 6;
// Source bytes per block: large enough that the archive layer's own cost
// stays small next to Deflate, small enough to keep memory flat.
constexpr std::size_t kReadBlock = std::size_t{256} * 1024;

constexpr std::uint16_t kFlagMaximum = 0x0002;
constexpr std::uint16_t kFlagFast = 0x0004;

std::uint16_t LevelFlags(int level) {
  if (level <= 2) return kFlagFast;
  if (level >= 8) return kFlagMaximum;
  return 0;
}

bool IsBlank(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

// Entry names are compared case-insensitively for the letters A to Z only.
std::string NameKey(const std::string& name) { return platform::UpperAscii(name); }

// One entry as packed: the fields of its headers and its stored name.
struct PackedEntry {
  TZipHeaderInfo info;
  EncodedName name;
  bool localZip64Sizes = false;  // the local header carries both sizes in Zip64
};

// A local or central header followed by the entry's name and, when any
// value overflows, the Zip64 block that carries it.
template <typename Header>
std::string HeaderBytes(Header& header, const PackedEntry& entry,
                        const std::vector<std::uint64_t>& zip64) {
  const std::string extra = zip64.empty() ? std::string() : zip::EncodeZip64Extra(zip64);
  header.versionNeeded = extra.empty() ? zip::kVersionDefault : zip::kVersionZip64;
  header.nameLength = static_cast<std::uint16_t>(entry.name.bytes.size());
  header.extraLength = static_cast<std::uint16_t>(extra.size());
  std::string bytes;
  header.EncodeTo(bytes);
  bytes += entry.name.bytes;
  bytes += extra;
  return bytes;
}

std::string LocalHeaderBytes(const PackedEntry& entry) {
  const TZipHeaderInfo& info = entry.info;
  zip::LocalHeader header;
  header.flags = info.flags;
  header.method = info.method;
  header.dosDateTime = info.dosDateTime;
  header.crc32 = info.crc32;
  std::vector<std::uint64_t> zip64;
  if (entry.localZip64Sizes) {
    header.uncompressedSize = kMax32;
    header.compressedSize = kMax32;
    zip64 = {info.uncompressedSize, info.compressedSize};
  } else {
    header.uncompressedSize = static_cast<std::uint32_t>(info.uncompressedSize);
    header.compressedSize = static_cast<std::uint32_t>(info.compressedSize);
  }
  if (Overflows32(info.localHeaderOffset)) {
    zip64.push_back(info.localHeaderOffset);
  }
  return HeaderBytes(header, entry, zip64);
}

std::string CentralHeaderBytes(const PackedEntry& entry) {
  const TZipHeaderInfo& info = entry.info;
  zip::CentralHeader header;
  header.versionMadeBy = info.versionMadeBy;
  header.flags = info.flags;
  header.method = info.method;
  header.dosDateTime = info.dosDateTime;
  header.crc32 = info.crc32;
  header.internalAttributes = info.internalAttributes;
  header.externalAttributes = info.externalAttributes;
  // Each value that does not fit its field moves to the Zip64 block.
  std::vector<std::uint64_t> zip64;
  auto field = [&zip64](std::uint64_t value) {
    if (!Overflows32(value)) return static_cast<std::uint32_t>(value);
    zip64.push_back(value);
    return kMax32;
  };
  header.uncompressedSize = field(info.uncompressedSize);
  header.compressedSize = field(info.compressedSize);
  header.localHeaderOffset = field(info.localHeaderOffset);
  return HeaderBytes(header, entry, zip64);
}

// The archive file while it is being written: created exclusively, and
// removed again unless packing completes.
class PartialArchive {
 public:
  explicit PartialArchive(const std::string& path)
      : path_(path), file_(path, platform::File::Mode::CreateExclusive) {}
  ~PartialArchive() {
    if (!complete_) {
      file_ = platform::File();
      platform::RemoveFile(path_);
    }
  }
  PartialArchive(const PartialArchive&) = delete;
  PartialArchive& operator=(const PartialArchive&) = delete;

  platform::File& file() { return file_; }

  // Closes the file; it stays only when the close succeeds.
  void Complete() {
    file_.Close();
    complete_ = true;
  }

 private:
  std::string path_;
  platform::File file_;
  bool complete_ = false;
};

}  // namespace

struct TArchiveWriter::Impl {
  std::vector<std::string> filesList;
  int packLevel = kDefaultPackLevel;
  ProgressCallback progress;
  std::vector<SkippedFile> skipped;
  std::vector<PackedEntry> packed;
  std::vector<TZipHeaderInfo> packedInfo;
  TEndCentral endCentral;

  // Progress over the whole list.
  std::uint64_t doneBytes = 0;
  std::uint64_t totalBytes = 0;

  void Skip(const std::string& path, SkipReason kind, std::string reason) {
    skipped.push_back({path, kind, std::move(reason)});
  }

  void AddFile(const std::string& path, ArchiveOutput& out, std::set<std::string>& names,
               std::vector<unsigned char>& block);
  void WriteDirectory(ArchiveOutput& out);
};

void TArchiveWriter::Impl::AddFile(const std::string& path, ArchiveOutput& out,
                                   std::set<std::string>& names,
                                   std::vector<unsigned char>& block) {
  const std::string name = platform::FileNamePart(path);
  if (!platform::IsValidUtf8(name)) {
    Skip(path, SkipReason::InvalidName, "the file name is not valid UTF-8 text");
    return;
  }
  if (name.find('\\') != std::string::npos) {
    // Archives read "\" as a folder separator: the file would come back
    // under another name.
    Skip(path, SkipReason::SeparatorInName, "the file name holds a \"\\\"");
    return;
  }
  if (names.count(NameKey(name)) != 0) {
    Skip(path, SkipReason::NameTaken, "a file named " + name + " is already packed");
    return;
  }
  // Only regular files are opened: opening a pipe could wait forever.
  if (!platform::FileExists(path)) {
    Skip(path, SkipReason::NotFound, "not found");
    return;
  }
  platform::File source;
  try {
    source = platform::File(path, platform::File::Mode::Read);
  } catch (const platform::FileError& error) {
    Skip(path, SkipReason::CannotOpen, "cannot be opened: " + error.code().message());
    return;
  }
  const auto stat = platform::DescribeOpenFile(source);
  if (!stat || !stat->regular) {
    Skip(path, SkipReason::NotRegular, "is not a regular file");
    return;
  }

  ZDeflater deflater(packLevel);
  PackedEntry entry;
  TZipHeaderInfo& info = entry.info;
  entry.name = EncodeEntryName(name);
  info.versionMadeBy = entry.name.VersionMadeBy();
  info.flags = static_cast<std::uint16_t>(entry.name.Flags() | LevelFlags(packLevel));
  info.method = zip::kMethodDeflated;
  info.dosDateTime = platform::UnixToDosDateTime(stat->lastWrite);
  info.externalAttributes = stat->attributes;
  info.localHeaderOffset = out.Position();
  info.fileName = name;
  // The local header's length is fixed before the data: when the Deflate
  // data could reach 4 GiB, room for both sizes in Zip64 is kept from the
  // start.
  entry.localZip64Sizes = Overflows32(stat->size) || Overflows32(deflater.Bound(stat->size));

  const std::string provisional = LocalHeaderBytes(entry);
  out.Write(provisional);
  const std::uint64_t dataStart = out.Position();

  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t bytesRead = 0;
  const auto sink = [&out](const unsigned char* data, std::size_t size) { out.Write(data, size); };
  for (;;) {
    const std::size_t n = source.ReadFull(block.data(), block.size());
    crc = crc32_z(crc, block.data(), n);
    bytesRead += n;
    const bool last = n < block.size();
    deflater.Compress(block.data(), n, last, sink);
    doneBytes += n;
    if (progress) progress(doneBytes, totalBytes);
    if (last) break;
  }

  info.crc32 = static_cast<std::uint32_t>(crc);
  info.uncompressedSize = bytesRead;
  info.compressedSize = out.Position() - dataStart;
  if (!entry.localZip64Sizes &&
      (Overflows32(info.uncompressedSize) || Overflows32(info.compressedSize))) {
    throw ESourceChanged();
  }
  const std::string final = LocalHeaderBytes(entry);
  // The layout was fixed above, so only the values change; a header of
  // another length would overwrite the data.
  if (final.size() != provisional.size()) {
    throw EArchiveError("Local header changed its length");
  }
  out.Rewrite(info.localHeaderOffset, final);
  source.Close();

  names.insert(NameKey(name));
  packed.push_back(std::move(entry));
}

void TArchiveWriter::Impl::WriteDirectory(ArchiveOutput& out) {
  TEndCentral end;
  end.centralDirectoryOffset = out.Position();
  for (const auto& entry : packed) {
    out.Write(CentralHeaderBytes(entry));
  }
  end.centralDirectorySize = out.Position() - end.centralDirectoryOffset;
  end.entriesOnDisk = packed.size();
  end.totalEntries = packed.size();
  end.zip64 = end.totalEntries >= zip::kMax16 || Overflows32(end.centralDirectorySize) ||
              Overflows32(end.centralDirectoryOffset);

  std::string bytes;
  if (end.zip64) {
    zip::Zip64EndRecord record;
    record.entriesOnDisk = end.entriesOnDisk;
    record.totalEntries = end.totalEntries;
    record.centralDirectorySize = end.centralDirectorySize;
    record.centralDirectoryOffset = end.centralDirectoryOffset;
    zip::Zip64Locator locator;
    locator.zip64EndOffset = out.Position();
    record.EncodeTo(bytes);
    locator.EncodeTo(bytes);
  }
  auto count16 = [](std::uint64_t value) {
    return value >= zip::kMax16 ? zip::kMax16 : static_cast<std::uint16_t>(value);
  };
  auto value32 = [](std::uint64_t value) {
    return Overflows32(value) ? kMax32 : static_cast<std::uint32_t>(value);
  };
  zip::EndRecord record;
  record.entriesOnDisk = count16(end.entriesOnDisk);
  record.totalEntries = count16(end.totalEntries);
  record.centralDirectorySize = value32(end.centralDirectorySize);
  record.centralDirectoryOffset = value32(end.centralDirectoryOffset);
  record.EncodeTo(bytes);
  out.Write(bytes);
  endCentral = end;
}

TArchiveWriter::TArchiveWriter() : impl_(std::make_unique<Impl>()) {}

TArchiveWriter::~TArchiveWriter() = default;

void TArchiveWriter::SetZipName(const std::string& name) { TArchiveReader::SetZipName(name); }

void TArchiveWriter::SetFilesList(const std::vector<std::string>& files) {
  impl_->filesList = files;
}

const std::vector<std::string>& TArchiveWriter::FilesList() const { return impl_->filesList; }

void TArchiveWriter::SetPackLevel(int level) { impl_->packLevel = level; }

int TArchiveWriter::PackLevel() const { return impl_->packLevel; }

void TArchiveWriter::SetProgress(ProgressCallback progress) {
  impl_->progress = progress;
  TArchiveReader::SetProgress(std::move(progress));
}

const std::vector<TArchiveWriter::Skipped>& TArchiveWriter::SkippedFiles() const {
  return impl_->skipped;
}

const std::vector<TZipHeaderInfo>& TArchiveWriter::PackedEntries() const {
  return impl_->packedInfo;
}

const TEndCentral& TArchiveWriter::PackedEndCentral() const { return impl_->endCentral; }

int TArchiveWriter::Pack() {
  Impl& impl = *impl_;
  // The list is used up by this call whatever its outcome.
  const std::vector<std::string> list = std::exchange(impl.filesList, {});
  impl.skipped.clear();
  impl.packed.clear();
  impl.packedInfo.clear();
  impl.endCentral = TEndCentral();
  if (IsBlank(ZipName())) {
    return 0;
  }

  PackList checked = CheckPackList(list);
  impl.skipped = std::move(checked.skipped);
  impl.doneBytes = 0;
  impl.totalBytes = 0;
  for (const auto& path : checked.files) {
    impl.totalBytes += platform::FileSize(path).value_or(0);
  }

  PartialArchive archive(ZipName());
  {
    ArchiveOutput out(archive.file());
    std::set<std::string> names;
    std::vector<unsigned char> block(kReadBlock);
    for (const auto& path : checked.files) {
      impl.AddFile(path, out, names, block);
    }
    impl.WriteDirectory(out);
    out.Flush();
  }
  archive.Complete();

  for (const auto& entry : impl.packed) {
    impl.packedInfo.push_back(entry.info);
  }
  return static_cast<int>(impl.packed.size());
}

}  // namespace archive
