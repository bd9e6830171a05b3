// The archive reader: directory, test of every entry, and extraction, the
// last two through the engine of folder_extraction.h.
#include "archive/archive_reader.h"

#include <optional>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/safe_names.h"
#include "archive/zip_directory.h"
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
  interfaces::ProgressCallback progress;

  ZipDirectory directory;
  std::optional<ArchiveStamp> stamp;  // set while a directory is held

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
      // The input is for this one operation; long names are read again
      // through one of their own on the same archive.
      directory.entries.SetNameReader([this](const HeaderPlace& place, TZipHeaderInfo& entry) {
        ArchiveInput again = source != nullptr ? ArchiveInput(*source) : ArchiveInput(zipName);
        ReadNamesAt(again, place, entry);
      });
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

void TArchiveReader::SetProgress(interfaces::ProgressCallback progress) {
  impl_->progress = std::move(progress);
}

bool TArchiveReader::TestAll() {
  auto input = impl_->Open(false);
  const auto& entries = impl_->directory.entries;
  return !entries.empty() &&
         CheckAll(input, entries, impl_->progress, platform::WorkerThreadCount()).outcome ==
             ExtractionResult::Outcome::Done;
}

void TArchiveReader::ReadDirectory() { impl_->Open(true); }

int TArchiveReader::EntryCount() const { return static_cast<int>(impl_->directory.entries.size()); }

std::string TArchiveReader::EntryFileName(int index) const {
  if (index < 0 || index >= EntryCount()) {
    throw EListError("Index " + std::to_string(index) + " is out of range");
  }
  return impl_->directory.entries[static_cast<std::size_t>(index)].fileName;
}

ExtractionResult TArchiveReader::ExtractAllOrNothing() {
  auto input = impl_->Open(false);
  return ExtractInto(input, impl_->destDir.empty() ? std::string(".") : impl_->destDir);
}

ExtractionResult TArchiveReader::ExtractInto(ArchiveInput& input, const std::string& folder) {
  std::optional<platform::OpenFolder> target;
  try {
    target.emplace(folder);
  } catch (const platform::EFileError&) {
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

const EntryList& TArchiveReader::Entries() const { return impl_->directory.entries; }

}  // namespace archive
