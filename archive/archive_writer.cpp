// The archive writer: packs a list of files into one new ZIP archive.
#include "archive/archive_writer.h"

#include <zlib.h>

#include <algorithm>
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

// A drain at least this large is shown as writing while sources are still
// being read; smaller ones pass too quickly to be worth a word.
constexpr std::uint64_t kShownDrain = std::uint64_t{8} << 20;

// The most an entry or the directory is taken to add to the archive, for
// the progress total: the local header with a Zip64 block, each block's
// bytes with room for the headers of its stored blocks (or the little that
// Deflate can add), the directory record with a Zip64 block, the end
// records. What turns out not to be needed counts as done when it is known.
constexpr std::uint64_t kBlockSlack = 32;
std::uint64_t HeaderBound(const std::string& name) { return 50 + name.size(); }
std::uint64_t DataBound(std::uint64_t size) {
  const std::uint64_t blocks = std::max<std::uint64_t>(
      1, (size + BlockDeflater::kBlockSize - 1) / BlockDeflater::kBlockSize);
  return size + blocks * kBlockSlack;
}
std::uint64_t RecordBound(const std::string& name) { return 74 + name.size(); }
constexpr std::uint64_t kEndRecordsBound = 98;

// An entry whose data are being compressed: its header fields so far, what
// its blocks have added up to, and its source, open until its stored runs
// have been read again.
struct PendingEntry {
  PackedEntry entry;
  std::string path;  // the source file, as the list named it
  platform::File source;
  uLong crc = crc32(0L, Z_NULL, 0);
};

// One run of packing a list into one archive.
class Packing {
 public:
  Packing(interfaces::IArchiveSink& sink, const std::string& spoolFolder,
          const PackSettings& settings)
      : settings_(settings), sink_(sink), out_(sink), spool_(spoolFolder, kSpoolMemory) {}

  PackResult Run(const PackList& checked);

 private:
  void Skip(const std::string& path, SkipReason kind, std::string reason,
            std::error_code code = {}) {
    result_.skipped.push_back({path, kind, std::move(reason), code});
  }
  // Work done: every source byte read, every archive byte written and
  // settled, and twice (once for writing, once for settling) what the
  // archive turned out not to need of its bound.
  void Report() const {
    if (settings_.progress) {
      settings_.progress(sourceDone_ + out_.Position() + settled_ + 2 * unneeded_, total_);
    }
  }
  // Counts `bound` of the archive as taken by `actual` bytes.
  void Account(std::uint64_t bound, std::uint64_t actual) {
    if (actual <= bound) {
      unneeded_ += bound - actual;
    } else {
      total_ += 2 * (actual - bound);
    }
  }
  // The work of one file: reading it, writing and settling its entry.
  static std::uint64_t Work(std::uint64_t size, const std::string& name) {
    return size + 2 * (HeaderBound(name) + DataBound(size) + RecordBound(name));
  }
  void Announce(interfaces::Phase phase) {
    if (phase != phase_) {
      phase_ = phase;
      if (settings_.phase) settings_.phase(phase);
    }
  }
  void AddFile(const ListEntry& file, BlockDeflater& deflater, ZlibDeflater& bounds);
  void TakeBlock(const BlockDeflater::Block& block);
  void WriteEntry(PendingEntry& current);
  void WriteDirectory();
  void SettleArchive();

  const PackSettings& settings_;
  interfaces::IArchiveSink& sink_;
  ArchiveOutput out_;
  EntrySpool spool_;
  PackResult result_;
  std::vector<PackedEntry> packed_;
  std::set<std::string> names_;
  std::deque<PendingEntry> pending_;
  // Progress over the whole list, in bytes.
  std::uint64_t total_ = 0;
  std::uint64_t sourceDone_ = 0;
  std::uint64_t unneeded_ = 0;
  std::uint64_t settled_ = 0;
  bool settles_ = true;     // false once a file was left out
  bool finishing_ = false;  // every source has been read
  interfaces::Phase phase_ = interfaces::Phase::Sealing;
  platform::TaskPool* pool_ = nullptr;  // the deflater's threads, idle while an entry is written
};

void Packing::AddFile(const ListEntry& file, BlockDeflater& deflater, ZlibDeflater& bounds) {
  const std::string& path = file.path;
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
  // The name may have become a FIFO or a device since it was looked at: the
  // open never waits, and what was opened is checked below.
  platform::File source;
  try {
    source = platform::File(path, platform::File::Mode::ReadWithoutWaiting);
  } catch (const platform::EFileError& error) {
    if (error.code() == std::errc::is_a_directory) {
      // A regular file when the list was looked at.
      throw ESourceChanged(path);
    }
    if (error.code() == std::errc::no_such_file_or_directory) {
      Skip(path, SkipReason::NotFound, "not found");
    } else {
      Skip(path, SkipReason::CannotOpen, "cannot be opened: " + error.code().message(),
           error.code());
    }
    return;
  }
  const auto stat = platform::DescribeOpenFile(source);
  if (!stat) {
    Skip(path, SkipReason::NotRegular, "is not a regular file");
    return;
  }
  // Another file or a pipe under the name since it was looked at, or the
  // file grown or cut short: the list was checked, and the progress total
  // counted, on what the look found.
  if (!stat->regular || stat->id != file.look.id || stat->size != file.look.size) {
    throw ESourceChanged(path);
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
  // Kept open: its stored runs are read again when the entry is written.
  added.source = std::move(source);
}

void Packing::TakeBlock(const BlockDeflater::Block& block) {
  PendingEntry& current = pending_.front();
  TZipHeaderInfo& info = current.entry.info;
  const std::size_t size = block.Size();
  const std::uint64_t before = info.compressedSize;
  if (block.stored) {
    spool_.AppendStored(block.offset, size, block.out, block.crc);
    info.compressedSize += block.out.size() + size;
  } else {
    spool_.Append(block.out.data(), block.out.size());
    info.compressedSize += block.out.size();
  }
  Account(size + block.blocks * kBlockSlack, info.compressedSize - before);
  current.crc = crc32_combine(current.crc, block.crc, static_cast<z_off_t>(size));
  info.uncompressedSize += size;
  sourceDone_ += size;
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
  WriteEntry(current);
  packed_.push_back(std::move(current.entry));
  pending_.pop_front();
}

void Packing::WriteEntry(PendingEntry& current) {
  TZipHeaderInfo& info = current.entry.info;
  info.localHeaderOffset = out_.Position();
  const std::string header =
      zip::EncodeLocalHeader(info, current.entry.name.bytes, current.entry.localZip64Sizes);
  Account(HeaderBound(info.fileName), header.size());
  if (finishing_ || spool_.Size() >= kShownDrain) {
    Announce(interfaces::Phase::Writing);
  }
  out_.Write(header);
  spool_.DrainTo(
      out_, current.source, current.path, [this](std::uint64_t) { Report(); }, pool_);
  current.source = platform::File();
  if (!finishing_) {
    Announce(interfaces::Phase::Sealing);
  }
}

void Packing::WriteDirectory() {
  TEndCentral end;
  end.centralDirectoryOffset = out_.Position();
  std::string records;
  for (const auto& entry : packed_) {
    records += zip::EncodeCentralHeader(entry.info, entry.name.bytes);
  }
  end.centralDirectorySize = records.size();
  end.entriesOnDisk = packed_.size();
  end.totalEntries = packed_.size();
  records += zip::EncodeEndRecords(end);
  std::uint64_t bound = kEndRecordsBound;
  for (const auto& entry : packed_) {
    bound += RecordBound(entry.info.fileName);
  }
  Account(bound, records.size());
  out_.Write(records);
  Report();
}

void Packing::SettleArchive() {
  out_.Flush();
  if (settles_ && !packed_.empty()) {
    // Once every byte has gone out, the job waits for the disk: shown as
    // progress, since on a slow disk it is much of the run.
    sink_.Settle([this](std::uint64_t bytes) {
      settled_ = std::min(settled_ + bytes, out_.Position());
      Report();
    });
  }
  // An archive with a file left out is thrown away unsettled; either way
  // the progress ends at its total.
  settled_ = out_.Position();
  Report();
}

PackResult Packing::Run(const PackList& checked) {
  result_.skipped = checked.skipped;
  settles_ = result_.skipped.empty();
  std::vector<std::uint64_t> work;
  work.reserve(checked.files.size());
  total_ = 2 * kEndRecordsBound;
  for (const auto& file : checked.files) {
    work.push_back(Work(file.look.size, platform::FileNamePart(file.path)));
    total_ += work.back();
  }
  if (settings_.phase) settings_.phase(phase_);

  ZlibDeflater bounds(settings_.level);
  BlockDeflater deflater(settings_.level,
                         settings_.threads > 0 ? settings_.threads : platform::WorkerThreadCount(),
                         [this](const BlockDeflater::Block& block) { TakeBlock(block); });
  pool_ = &deflater.Pool();
  for (std::size_t i = 0; i < checked.files.size(); ++i) {
    const std::size_t skippedBefore = result_.skipped.size();
    AddFile(checked.files[i], deflater, bounds);
    if (result_.skipped.size() != skippedBefore) {
      // A file skipped here was counted in the total: take it out, so the
      // progress still ends at its total. Blocks are taken on this thread.
      total_ -= work[i];
      settles_ = false;
      Report();
    }
  }
  finishing_ = true;
  Announce(interfaces::Phase::Writing);
  deflater.Finish();
  WriteDirectory();
  SettleArchive();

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
  return Pack(CheckPackList(files));
}

PackResult TArchiveWriter::Pack(const PackList& checked) {
  return Packing(sink_, spoolFolder_, settings_).Run(checked);
}

}  // namespace archive
