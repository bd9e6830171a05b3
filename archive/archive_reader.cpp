// The archive reader: directory, test of every entry, and extraction.
#include "archive/archive_reader.h"

#include <optional>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/entry_decoder.h"
#include "archive/safe_names.h"
#include "archive/zip_directory.h"
#include "platform/atomic_file.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "platform/open_folder.h"
#include "platform/worker_threads.h"

namespace archive {

namespace {

// What identifies the archive file as the one whose directory is held.
struct ArchiveStamp {
  platform::FileTime lastWrite;
  std::uint64_t size = 0;

  bool operator==(const ArchiveStamp& other) const {
    return lastWrite.seconds == other.lastWrite.seconds &&
           lastWrite.nanoseconds == other.lastWrite.nanoseconds && size == other.size;
  }
};

}  // namespace

struct TArchiveReader::Impl {
  std::string zipName;
  interfaces::IByteSource* source = nullptr;
  std::string destDir;
  OverwriteMode overwrite = OverwriteMode::Prompt;
  OverwritePrompt prompt;
  interfaces::ProgressCallback progress;

  ZipDirectory directory;
  std::optional<ArchiveStamp> stamp;  // set while a directory is held
  std::vector<std::string> failed;

  void Forget() {
    directory = ZipDirectory();
    stamp.reset();
  }

  // Reads the directory unless the one held belongs to the same file. An
  // archive without an end record holds no entries; it is raised as
  // EIncompleteZip unless `incompleteIsEmpty`. Any other failure leaves the
  // reader empty, its archive name included.
  void LoadDirectory(ArchiveInput& input, bool incompleteIsEmpty) {
    std::optional<ArchiveStamp> current;
    if (source != nullptr) {
      // A source does not change while it is set.
      current = ArchiveStamp{{}, input.Size()};
    } else if (const auto lastWrite = platform::LastWriteTime(zipName)) {
      current = ArchiveStamp{*lastWrite, input.Size()};
    }
    if (stamp && current && *stamp == *current) {
      return;
    }
    Forget();
    try {
      directory = ReadZipDirectory(input);
    } catch (const EIncompleteZip&) {
      // Not held: the next operation looks again, and raises if it must.
      if (incompleteIsEmpty) {
        return;
      }
      throw;
    } catch (...) {
      zipName.clear();
      throw;
    }
    stamp = current;
  }

  // Opens the archive for one operation and makes sure its directory is held.
  ArchiveInput Open(bool incompleteIsEmpty) {
    try {
      ArchiveInput input = source != nullptr ? ArchiveInput(*source) : ArchiveInput(zipName);
      LoadDirectory(input, incompleteIsEmpty);
      return input;
    } catch (const EIncompleteZip&) {
      throw;
    } catch (...) {
      Forget();
      zipName.clear();
      throw;
    }
  }

  std::uint64_t TotalCompressed() const {
    std::uint64_t total = 0;
    for (const auto& entry : directory.entries) {
      total = SaturatingAdd(total, entry.compressedSize);
    }
    return total;
  }

  ConsumedCallback ProgressCounter(std::uint64_t& done, std::uint64_t total) const {
    if (!progress) {
      return {};
    }
    return [this, &done, total](std::uint64_t bytes) {
      done = SaturatingAdd(done, bytes);
      progress(done, total);
    };
  }

  std::string TargetPath(const std::string& fileName) const {
    return platform::JoinPath(destDir.empty() ? std::string(".") : destDir, fileName);
  }

  bool MayReplace(const std::string& target, const TZipHeaderInfo& entry) const {
    // A read-only file in the way is never replaced, whatever the mode says.
    if (platform::IsReadOnly(target)) {
      return false;
    }
    switch (overwrite) {
      case OverwriteMode::Always:
        return true;
      case OverwriteMode::Never:
        return false;
      case OverwriteMode::Prompt:
        return prompt && prompt(entry.fileName);
      case OverwriteMode::IfNewer:
      case OverwriteMode::IfOlder: {
        const auto entryTime = platform::DosDateTimeToUnix(entry.dosDateTime);
        const auto fileTime = platform::LastWriteTime(target);
        if (!entryTime || !fileTime) {
          return false;
        }
        return overwrite == OverwriteMode::IfNewer ? *entryTime > fileTime->seconds
                                                   : *entryTime < fileTime->seconds;
      }
    }
    return false;
  }

  // Decodes one entry into a temporary file beside `target` and renames it
  // into place once its size and CRC-32 have been checked. False when the
  // entry was not extracted; the target is then as it was.
  bool ExtractOne(ArchiveInput& input, const TZipHeaderInfo& entry, const std::string& target,
                  const ConsumedCallback& consumed) {
    std::optional<platform::AtomicFile> out;
    try {
      out.emplace(target, platform::AtomicFile::Visibility::Default);
    } catch (const platform::FileError&) {
      return false;
    }
    auto& file = out->Stream();
    const auto sink = [&file](const unsigned char* data, std::size_t size) {
      if (file.Write(data, size) != size) {
        // The temporary file is removed as `out` goes away.
        throw ECantWriteUCF();
      }
    };
    if (DecodeEntry(input, entry, sink, consumed) != DecodeResult::Passed) {
      return false;
    }
    if (const auto when = platform::DosDateTimeToUnix(entry.dosDateTime)) {
      file.SetLastWriteSeconds(*when);
    }
    try {
      out->Commit(false);
    } catch (const platform::FileError&) {
      return false;
    }
    platform::ApplyAttributes(target, entry.externalAttributes);
    return true;
  }
};

TArchiveReader::TArchiveReader() : impl_(std::make_unique<Impl>()) {}

TArchiveReader::~TArchiveReader() = default;

const std::string& TArchiveReader::ZipName() const { return impl_->zipName; }

void TArchiveReader::SetZipName(const std::string& name) {
  // Linux file names differ by letter case, so only the same text is the
  // same archive.
  if (name == impl_->zipName) {
    return;
  }
  impl_->zipName = name;
  impl_->Forget();
}

void TArchiveReader::SetSource(interfaces::IByteSource* source) {
  impl_->source = source;
  impl_->Forget();
}

const std::string& TArchiveReader::DestDir() const { return impl_->destDir; }

void TArchiveReader::SetDestDir(const std::string& folder) {
  impl_->destDir = platform::WithoutTrailingSeparator(folder);
}

OverwriteMode TArchiveReader::Overwrite() const { return impl_->overwrite; }

void TArchiveReader::SetOverwriteMode(OverwriteMode mode) { impl_->overwrite = mode; }

void TArchiveReader::SetOverwritePrompt(OverwritePrompt prompt) {
  impl_->prompt = std::move(prompt);
}

void TArchiveReader::SetProgress(interfaces::ProgressCallback progress) {
  impl_->progress = std::move(progress);
}

const interfaces::ProgressCallback& TArchiveReader::Progress() const { return impl_->progress; }

bool TArchiveReader::TestAll() {
  auto input = impl_->Open(false);
  const auto& entries = impl_->directory.entries;
  std::uint64_t done = 0;
  const auto consumed = impl_->ProgressCounter(done, impl_->TotalCompressed());
  const auto discard = [](const unsigned char*, std::size_t) {};
  std::size_t passed = 0;
  for (const auto& entry : entries) {
    // A folder entry has nothing to test.
    if (entry.fileName.empty() ||
        DecodeEntry(input, entry, discard, consumed) == DecodeResult::Passed) {
      ++passed;
    }
  }
  return passed > 0 && passed >= entries.size();
}

void TArchiveReader::ReadDirectory() { impl_->Open(true); }

int TArchiveReader::EntryCount() const { return static_cast<int>(impl_->directory.entries.size()); }

std::string TArchiveReader::EntryFileName(int index) const {
  if (index < 0 || index >= EntryCount()) {
    throw EListError("Index " + std::to_string(index) + " is out of range");
  }
  return impl_->directory.entries[static_cast<std::size_t>(index)].fileName;
}

int TArchiveReader::ExtractAll() {
  impl_->failed.clear();
  auto input = impl_->Open(false);
  const std::string folder = impl_->destDir.empty() ? std::string(".") : impl_->destDir;
  if (!platform::DirectoryExists(folder)) {
    // When this fails, every entry fails below and is named as not extracted.
    platform::CreateDirectories(folder);
  }
  std::uint64_t done = 0;
  const auto consumed = impl_->ProgressCounter(done, impl_->TotalCompressed());
  int extracted = 0;
  for (const auto& entry : impl_->directory.entries) {
    if (entry.fileName.empty()) {
      ++extracted;  // a folder entry: nothing to create
      continue;
    }
    bool ok = false;
    if (IsCreatableFileName(entry.fileName) && !entry.encrypted) {
      const std::string target = impl_->TargetPath(entry.fileName);
      if (!platform::PathExists(target) || impl_->MayReplace(target, entry)) {
        ok = impl_->ExtractOne(input, entry, target, consumed);
      }
    }
    if (ok) {
      ++extracted;
    } else {
      impl_->failed.push_back(PrintableEntryName(entry.fileName));
    }
  }
  return extracted;
}

namespace {

// The folders that creating `folder` adds, deepest first. A failed
// extraction takes them away again, so the disk is as it was.
class CreatedFolders {
 public:
  explicit CreatedFolders(const std::string& folder) {
    for (std::string at = folder; !at.empty() && !platform::PathExists(at);) {
      created_.push_back(at);
      at = platform::WithoutTrailingSeparator(platform::FolderPart(at));
    }
    if (!created_.empty()) {
      platform::CreateDirectories(folder);
    }
  }
  ~CreatedFolders() {
    if (!keep_) {
      for (const auto& folder : created_) {
        platform::RemoveEmptyFolder(folder);
      }
    }
  }
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;

  void Keep() { keep_ = true; }

 private:
  std::vector<std::string> created_;
  bool keep_ = false;
};

}  // namespace

ExtractionResult TArchiveReader::ExtractAllOrNothing() {
  auto input = impl_->Open(false);
  const std::string folder = impl_->destDir.empty() ? std::string(".") : impl_->destDir;
  CreatedFolders created(folder);
  ExtractionResult result = ExtractInto(input, folder);
  if (result.outcome == ExtractionResult::Outcome::Done) {
    created.Keep();
  }
  return result;
}

ExtractionResult TArchiveReader::ExtractInto(ArchiveInput& input, const std::string& folder) {
  std::optional<platform::OpenFolder> target;
  try {
    target.emplace(folder);
  } catch (const platform::FileError&) {
    // No folder to write into: every entry is one that could not be extracted.
    ExtractionResult result{ExtractionResult::Outcome::TargetFailed, {}};
    for (const auto& entry : impl_->directory.entries) {
      if (!entry.fileName.empty()) {
        result.failed.push_back(PrintableEntryName(entry.fileName));
      }
    }
    return result;
  }
  return archive::ExtractAllOrNothing(input, impl_->directory.entries, *target, impl_->progress,
                                      platform::WorkerThreadCount());
}

const std::vector<std::string>& TArchiveReader::FailedEntries() const { return impl_->failed; }

const std::vector<TZipHeaderInfo>& TArchiveReader::Entries() const {
  return impl_->directory.entries;
}

const TEndCentral& TArchiveReader::EndCentral() const { return impl_->directory.endCentral; }

}  // namespace archive
