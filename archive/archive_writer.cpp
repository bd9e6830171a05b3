// The archive writer: packs a list of files into one new ZIP archive.
#include "archive/archive_writer.h"

#include <zlib.h>

#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_output.h"
#include "archive/block_deflate.h"
#include "archive/entry_spool.h"
#include "archive/name_encoding.h"
#include "archive/zip_format.h"
#include "archive/zlib_deflate.h"
#include "platform/ascii_case.h"
#include "platform/code_page.h"
#include "platform/dos_time.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"
#include "platform/worker_threads.h"

namespace archive {

namespace {

using zip::kMax32;
using zip::Overflows32;

constexpr int kDefaultPackLevel = 6;
// An entry's compressed data up to this size wait in memory for its local
// header; beyond it they wait in an unnamed file beside the archive.
constexpr std::size_t kSpoolMemory = std::size_t{1} << 20;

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

// An entry whose data are being compressed: its header fields so far, and
// what its blocks have added up to.
struct PendingEntry {
  PackedEntry entry;
  std::string path;  // the source file, as the list named it
  std::uint64_t sizeAtOpening = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
};

}  // namespace

struct TArchiveWriter::Impl {
  std::vector<std::string> filesList;
  int packLevel = kDefaultPackLevel;
  interfaces::ProgressCallback progress;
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

  unsigned threads = 0;  // 0: platform::WorkerThreadCount()

  // State of one Pack.
  std::set<std::string> names;
  std::deque<PendingEntry> pending;

  void PackTo(interfaces::IArchiveSink& sink, const std::string& spoolFolder,
              const std::vector<std::string>& list);
  void AddFile(const std::string& path, BlockDeflater& deflater, ZlibDeflater& bounds);
  void TakeBlock(const BlockDeflater::Block& block, ArchiveOutput& out, EntrySpool& spool);
  void WriteDirectory(ArchiveOutput& out);
};

void TArchiveWriter::Impl::AddFile(const std::string& path, BlockDeflater& deflater,
                                   ZlibDeflater& bounds) {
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
  if (!platform::FileExists(path)) {
    Skip(path, SkipReason::NotFound, "not found");
    return;
  }
  // The name may have become a FIFO or a device since it was looked at: the
  // open never waits, and what was opened is checked below.
  platform::File source;
  try {
    source = platform::File(path, platform::File::Mode::ReadWithoutWaiting);
  } catch (const platform::EFileError& error) {
    Skip(path, SkipReason::CannotOpen, "cannot be opened: " + error.code().message());
    return;
  }
  const auto stat = platform::DescribeOpenFile(source);
  if (!stat || !stat->regular) {
    Skip(path, SkipReason::NotRegular, "is not a regular file");
    return;
  }

  PendingEntry& added = pending.emplace_back();
  PackedEntry& entry = added.entry;
  TZipHeaderInfo& info = entry.info;
  entry.name = EncodeEntryName(name);
  info.versionMadeBy = entry.name.VersionMadeBy();
  info.flags = static_cast<std::uint16_t>(entry.name.Flags() | LevelFlags(packLevel));
  info.method = zip::kMethodDeflated;
  info.dosDateTime = platform::UnixToDosDateTime(stat->lastWrite);
  info.externalAttributes = stat->attributes;
  info.fileName = name;
  added.sizeAtOpening = stat->size;
  // Both sizes go into a Zip64 block of the local header when the file, or
  // the most its Deflate data can take, reaches 4 GiB.
  entry.localZip64Sizes = Overflows32(stat->size) || Overflows32(bounds.Bound(stat->size));
  names.insert(NameKey(name));

  added.path = path;
  const std::uint64_t read = deflater.AddSource(source, 0);
  // A file cut short or appended to while it was read holds neither its old
  // nor its new content in the archive.
  const auto atEnd = platform::DescribeOpenFile(source);
  if (read != stat->size || !atEnd || atEnd->size != stat->size) {
    throw ESourceChanged(path);
  }
  source.Close();
}

void TArchiveWriter::Impl::TakeBlock(const BlockDeflater::Block& block, ArchiveOutput& out,
                                     EntrySpool& spool) {
  PendingEntry& current = pending.front();
  TZipHeaderInfo& info = current.entry.info;
  const std::size_t size = block.Size();
  spool.Append(block.out.data(), block.out.size());
  current.crc = crc32_combine(current.crc, block.crc, static_cast<z_off_t>(size));
  info.uncompressedSize += size;
  info.compressedSize += block.out.size();
  doneBytes += size;
  if (progress) progress(doneBytes, totalBytes);
  if (!block.last) {
    return;
  }

  info.crc32 = static_cast<std::uint32_t>(current.crc);
  // A file that grew past 4 GiB while it was read no longer matches what
  // was found out about it at opening.
  if (!current.entry.localZip64Sizes && Overflows32(info.uncompressedSize)) {
    throw ESourceChanged(current.path);
  }
  if (Overflows32(info.compressedSize)) {
    current.entry.localZip64Sizes = true;
  }
  info.localHeaderOffset = out.Position();
  out.Write(LocalHeaderBytes(current.entry));
  spool.DrainTo(out);
  packed.push_back(std::move(current.entry));
  pending.pop_front();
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

const std::vector<TArchiveWriter::Skipped>& TArchiveWriter::SkippedFiles() const {
  return impl_->skipped;
}

const std::vector<TZipHeaderInfo>& TArchiveWriter::PackedEntries() const {
  return impl_->packedInfo;
}

const TEndCentral& TArchiveWriter::PackedEndCentral() const { return impl_->endCentral; }

void TArchiveWriter::Impl::PackTo(interfaces::IArchiveSink& sink, const std::string& spoolFolder,
                                  const std::vector<std::string>& list) {
  skipped.clear();
  packed.clear();
  packedInfo.clear();
  endCentral = TEndCentral();
  names.clear();
  pending.clear();

  PackList checked = CheckPackList(list);
  skipped = std::move(checked.skipped);
  doneBytes = 0;
  totalBytes = 0;
  std::vector<std::uint64_t> sizes;
  sizes.reserve(checked.files.size());
  for (const auto& path : checked.files) {
    sizes.push_back(platform::FileSize(path).value_or(0));
    totalBytes += sizes.back();
  }

  ArchiveOutput out(sink);
  EntrySpool spool(spoolFolder, kSpoolMemory);
  ZlibDeflater bounds(packLevel);
  BlockDeflater deflater(packLevel, threads > 0 ? threads : platform::WorkerThreadCount(),
                         [&](const BlockDeflater::Block& block) { TakeBlock(block, out, spool); });
  for (std::size_t i = 0; i < checked.files.size(); ++i) {
    const std::size_t skippedBefore = skipped.size();
    AddFile(checked.files[i], deflater, bounds);
    if (skipped.size() != skippedBefore) {
      // A file skipped here was counted in the total: take it out, so the
      // progress still ends at its total. Blocks are taken on this thread.
      totalBytes -= sizes[i];
      if (progress) progress(doneBytes, totalBytes);
    }
  }
  deflater.Finish();
  WriteDirectory(out);
  out.Flush();

  for (const auto& entry : packed) {
    packedInfo.push_back(entry.info);
  }
}

int TArchiveWriter::Pack() {
  // The list is used up by this call whatever its outcome.
  const std::vector<std::string> list = std::exchange(impl_->filesList, {});
  impl_->skipped.clear();
  impl_->packed.clear();
  impl_->packedInfo.clear();
  impl_->endCentral = TEndCentral();
  if (IsBlank(ZipName())) {
    return 0;
  }
  PartialArchive archive(ZipName());
  FileSink sink(archive.file());
  impl_->progress = Progress();
  impl_->PackTo(sink, platform::FolderPart(ZipName()), list);
  archive.Complete();
  return static_cast<int>(impl_->packed.size());
}

int TArchiveWriter::Pack(interfaces::IArchiveSink& sink, const std::string& spoolFolder) {
  const std::vector<std::string> list = std::exchange(impl_->filesList, {});
  impl_->progress = Progress();
  impl_->PackTo(sink, spoolFolder, list);
  return static_cast<int>(impl_->packed.size());
}

void TArchiveWriter::SetThreads(unsigned threads) { impl_->threads = threads; }

}  // namespace archive
