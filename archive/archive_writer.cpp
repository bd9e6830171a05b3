// The archive writer: packs a list of files into one new ZIP archive.
#include "archive/archive_writer.h"

#include <zlib.h>

#include <deque>
#include <set>
#include <string_view>
#include <system_error>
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

// Entry names are compared case-insensitively for the letters A to Z only.
std::string NameKey(const std::string& name) { return platform::UpperAscii(name); }

// One entry as packed: the fields of its headers and its stored name.
struct PackedEntry {
  TZipHeaderInfo info;
  EncodedName name;
  bool localZip64Sizes = false;  // the local header carries both sizes in Zip64
};

// An entry whose data are being compressed: its header fields so far, and
// what its blocks have added up to.
struct PendingEntry {
  PackedEntry entry;
  std::string path;  // the source file, as the list named it
  uLong crc = crc32(0L, Z_NULL, 0);
};

// One run of packing a list into one archive.
class Packing {
 public:
  Packing(interfaces::IArchiveSink& sink, const std::string& spoolFolder,
          const PackSettings& settings)
      : settings_(settings), out_(sink), spool_(spoolFolder, kSpoolMemory) {}

  PackResult Run(const std::vector<std::string>& list);

 private:
  void Skip(const std::string& path, SkipReason kind, std::string reason,
            std::error_code code = {}) {
    result_.skipped.push_back({path, kind, std::move(reason), code});
  }
  void Report() const {
    if (settings_.progress) settings_.progress(doneBytes_, totalBytes_);
  }
  void AddFile(const std::string& path, BlockDeflater& deflater, ZlibDeflater& bounds);
  void TakeBlock(const BlockDeflater::Block& block);
  void WriteDirectory();

  const PackSettings& settings_;
  ArchiveOutput out_;
  EntrySpool spool_;
  PackResult result_;
  std::vector<PackedEntry> packed_;
  std::set<std::string> names_;
  std::deque<PendingEntry> pending_;
  // Progress over the whole list.
  std::uint64_t doneBytes_ = 0;
  std::uint64_t totalBytes_ = 0;
};

void Packing::AddFile(const std::string& path, BlockDeflater& deflater, ZlibDeflater& bounds) {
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
  if (names_.count(NameKey(name)) != 0) {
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
    Skip(path, SkipReason::CannotOpen, "cannot be opened: " + error.code().message(), error.code());
    return;
  }
  const auto stat = platform::DescribeOpenFile(source);
  if (!stat || !stat->regular) {
    Skip(path, SkipReason::NotRegular, "is not a regular file");
    return;
  }

  PendingEntry& added = pending_.emplace_back();
  PackedEntry& entry = added.entry;
  TZipHeaderInfo& info = entry.info;
  entry.name = EncodeEntryName(name);
  info.versionMadeBy = entry.name.VersionMadeBy();
  info.flags = static_cast<std::uint16_t>(entry.name.Flags() | LevelFlags(settings_.level));
  info.method = zip::kMethodDeflated;
  info.dosDateTime = platform::UnixToDosDateTime(stat->lastWrite);
  info.externalAttributes = stat->attributes;
  info.fileName = name;
  // Both sizes go into a Zip64 block of the local header when the file, or
  // the most its Deflate data can take, reaches 4 GiB.
  entry.localZip64Sizes =
      zip::Overflows32(stat->size) || zip::Overflows32(bounds.Bound(stat->size));
  names_.insert(NameKey(name));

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

void Packing::TakeBlock(const BlockDeflater::Block& block) {
  PendingEntry& current = pending_.front();
  TZipHeaderInfo& info = current.entry.info;
  const std::size_t size = block.Size();
  spool_.Append(block.out.data(), block.out.size());
  current.crc = crc32_combine(current.crc, block.crc, static_cast<z_off_t>(size));
  info.uncompressedSize += size;
  info.compressedSize += block.out.size();
  doneBytes_ += size;
  Report();
  if (!block.last) {
    return;
  }

  info.crc32 = static_cast<std::uint32_t>(current.crc);
  // A file that grew past 4 GiB while it was read no longer matches what
  // was found out about it at opening.
  if (!current.entry.localZip64Sizes && zip::Overflows32(info.uncompressedSize)) {
    throw ESourceChanged(current.path);
  }
  info.localHeaderOffset = out_.Position();
  out_.Write(zip::EncodeLocalHeader(info, current.entry.name.bytes, current.entry.localZip64Sizes));
  spool_.DrainTo(out_);
  packed_.push_back(std::move(current.entry));
  pending_.pop_front();
}

void Packing::WriteDirectory() {
  TEndCentral end;
  end.centralDirectoryOffset = out_.Position();
  for (const auto& entry : packed_) {
    out_.Write(zip::EncodeCentralHeader(entry.info, entry.name.bytes));
  }
  end.centralDirectorySize = out_.Position() - end.centralDirectoryOffset;
  end.entriesOnDisk = packed_.size();
  end.totalEntries = packed_.size();
  out_.Write(zip::EncodeEndRecords(end));
}

PackResult Packing::Run(const std::vector<std::string>& list) {
  PackList checked = CheckPackList(list);
  result_.skipped = std::move(checked.skipped);
  std::vector<std::uint64_t> sizes;
  sizes.reserve(checked.files.size());
  for (const auto& path : checked.files) {
    sizes.push_back(platform::FileSize(path).value_or(0));
    totalBytes_ += sizes.back();
  }

  ZlibDeflater bounds(settings_.level);
  BlockDeflater deflater(settings_.level,
                         settings_.threads > 0 ? settings_.threads : platform::WorkerThreadCount(),
                         [this](const BlockDeflater::Block& block) { TakeBlock(block); });
  for (std::size_t i = 0; i < checked.files.size(); ++i) {
    const std::size_t skippedBefore = result_.skipped.size();
    AddFile(checked.files[i], deflater, bounds);
    if (result_.skipped.size() != skippedBefore) {
      // A file skipped here was counted in the total: take it out, so the
      // progress still ends at its total. Blocks are taken on this thread.
      totalBytes_ -= sizes[i];
      Report();
    }
  }
  deflater.Finish();
  WriteDirectory();
  out_.Flush();

  result_.entries.reserve(packed_.size());
  for (auto& entry : packed_) {
    result_.entries.push_back(std::move(entry.info));
  }
  return std::move(result_);
}

}  // namespace

TArchiveWriter::TArchiveWriter(interfaces::IArchiveSink& sink, std::string spoolFolder,
                               PackSettings settings)
    : sink_(sink), spoolFolder_(std::move(spoolFolder)), settings_(std::move(settings)) {}

PackResult TArchiveWriter::Pack(const std::vector<std::string>& files) {
  return Packing(sink_, spoolFolder_, settings_).Run(files);
}

}  // namespace archive
