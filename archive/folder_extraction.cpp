// Extracts every entry into one open folder, all or nothing.
#include "archive/folder_extraction.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "archive/archive_error.h"
#include "archive/entry_decoder.h"
#include "archive/open_target_folder.h"
#include "archive/safe_names.h"
#include "archive/zip_directory.h"
#include "platform/descriptor_limit.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "platform/worker_threads.h"

namespace archive {

namespace {

// Where a large entry starts, for both bounds below. The fuzz build makes it
// small, so that small inputs take the paths of large entries too.
#ifdef LOMRE_LARGE_ENTRY
constexpr std::uint64_t kLargeEntry = LOMRE_LARGE_ENTRY;
#else
constexpr std::uint64_t kLargeEntry = std::uint64_t{1} << 20;
#endif
// Entries up to this compressed size are read whole and decoded on a worker
// thread; larger ones are decoded as they are read, on the calling thread.
constexpr std::uint64_t kSmallEntry = kLargeEntry;
// Entries decoded on the calling thread that come to at least this size
// are checksummed and written on a second thread while it inflates (when
// the job may use more than one thread).
constexpr std::uint64_t kOverlapFrom = kLargeEntry;
// Compressed bytes read ahead for the workers, at most.
constexpr std::uint64_t kBytesInFlight = std::uint64_t{8} << 20;
// Descriptors left for what else the job may open while it extracts.
constexpr std::size_t kSpareDescriptors = 8;
// Fewer than this left, and the extraction does not start: one for the file
// being written, the rest for the C++ and system libraries, which may need
// one for a moment and misbehave without it.
constexpr std::size_t kFewestDescriptors = 4;

// How many entries may be with the workers at once. Each holds its file
// open, and one more is open while the next entry is read, so they stay
// within the descriptors the process has left. 0: decode on this thread.
// Raises ETooManyOpenFiles when too few are left to start.
std::size_t EntriesInFlight(unsigned threads) {
  const std::size_t spare = platform::SpareDescriptors();
  if (spare < kFewestDescriptors) {
    throw ETooManyOpenFiles(std::make_error_code(std::errc::too_many_files_open));
  }
  if (threads <= 1) {
    return 0;
  }
  const std::size_t files = spare > kSpareDescriptors ? spare - kSpareDescriptors : 0;
  const std::size_t wanted = std::size_t{2} * threads;
  return files > 1 ? std::min(wanted, files - 1) : 0;
}

using Outcome = ExtractionResult::Outcome;

// One entry while it is decoded: its staged file (none when it is only
// checked) and its name. Nothing of it is kept once it is done but the
// folder's slot and, when it failed, its name.
struct StagedEntry {
  std::unique_ptr<IStagedFile> file;
  std::string target;
  DecodeResult result = DecodeResult::Passed;
};

// What a worker is decoding, and the compressed bytes it holds.
struct InFlightEntry {
  std::future<void> done;
  std::uint64_t bytes = 0;
  std::unique_ptr<StagedEntry> entry;
};

// The temporary files of one extraction. Whatever has not been installed
// is removed when it goes away, after every worker has finished with it.
// Without a folder it stages nothing on disk: the entries are only checked.
// Of each staged file it keeps only the entry it is for (4 bytes); the
// folder keeps the rest.
class Staging {
 public:
  Staging(ITargetFolder* folder, unsigned threads) : folder_(folder), pool_(threads) {}
  ~Staging() {
    Drain();
    if (folder_ != nullptr) {
      folder_->DiscardAll();
    }
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  platform::TaskPool& Pool() { return pool_; }
  std::deque<InFlightEntry>& InFlight() { return inFlight_; }
  // The names of the entries that did not pass, as they can be shown.
  const std::vector<std::string>& Failed() const { return failed_; }

  // Room for `count` staged files.
  void Reserve(std::size_t count) {
    if (folder_ != nullptr) {
      folder_->Reserve(count);
      slots_.reserve(count);
    }
  }

  // A new entry for entry `index`, named `target`, with a staged file
  // registered for removal on an interrupt before it exists. Null when the
  // file cannot be created. With `checkOnly` (and always without a folder)
  // no file: the entry is only checked.
  std::unique_ptr<StagedEntry> Create(std::size_t index, const std::string& target,
                                      bool checkOnly = false) {
    auto entry = std::make_unique<StagedEntry>();
    entry->target = target;
    if (folder_ == nullptr || checkOnly) {
      return entry;
    }
    const std::error_code error = folder_->Stage(entry->file);
    if (error == std::errc::too_many_files_open ||
        error == std::errc::too_many_files_open_in_system) {
      throw ETooManyOpenFiles(error);
    }
    if (error) {
      return nullptr;
    }
    // A directory within its cap has far fewer than 2^32 entries.
    slots_.push_back(static_cast<std::uint32_t>(index));
    return entry;
  }

  // An entry is done: its file closed, its name noted when it failed.
  void Done(std::unique_ptr<StagedEntry> entry) {
    if (entry->result != DecodeResult::Passed) {
      failed_.push_back(PrintableEntryName(platform::FileNamePart(entry->target)));
    }
  }

  // Waits for every worker; the first failure raised by one is raised here
  // when `rethrow`.
  void Drain(bool rethrow = false) {
    std::exception_ptr first;
    while (!inFlight_.empty()) {
      try {
        inFlight_.front().done.get();
        Done(std::move(inFlight_.front().entry));
      } catch (...) {
        if (!first) {
          first = std::current_exception();
        }
      }
      inFlight_.pop_front();
    }
    if (rethrow && first) {
      std::rethrow_exception(first);
    }
  }

  // Puts every temporary file in place, in order, in one step: until the
  // last one is in place every file it replaces stays whole, and any
  // failure puts them all back. Each file stays owner-only until its own
  // swap, which gives it its final mode. The name of the target that could
  // not be replaced, if any. The names come from `entries` again.
  std::optional<std::string> Install(const EntryList& entries) {
    const std::unique_ptr<IInstallStep> step = folder_->BeginInstall(
        [this, &entries](std::size_t slot) { return entries[slots_[slot]].fileName; });
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      const TZipHeaderInfo entry = entries[slots_[slot]];
      if (step->Place(slot, entry.fileName,
                      (entry.externalAttributes & platform::kAttrReadOnly) != 0)) {
        step->Undo();
        return entry.fileName;
      }
    }
    step->Commit();
    slots_.clear();
    return std::nullopt;
  }

 private:
  ITargetFolder* folder_;
  std::vector<std::uint32_t> slots_;  // the entry of each staged file, by slot
  std::vector<std::string> failed_;
  std::deque<InFlightEntry> inFlight_;
  platform::TaskPool pool_;
};

// Writes decoded output into the entry's file; any write that fails (a
// full disk, a failing medium) fails the extraction with its cause.
DecodeSink FileSink(IStagedFile& file, const std::string& target) {
  return [&file, &target](const unsigned char* data, std::size_t size) {
    if (const std::error_code error = file.Write(data, size)) {
      throw ECantWriteUCF(target, error);
    }
  };
}

// Decodes one entry into its temporary file and closes the file with the
// entry's time; without a file the output is only checked. `overlapped`:
// checksummed and written on a second thread while this one inflates.
void DecodeInto(StagedEntry& staged, const TZipHeaderInfo& entry, const CompressedReader& read,
                bool overlapped = false) {
  const auto decode = [&](const DecodeSink& sink) {
    return overlapped ? DecodeEntryDataOverlapped(entry, read, sink)
                      : DecodeEntryData(entry, read, sink);
  };
  if (!staged.file) {
    staged.result = decode([](const unsigned char*, std::size_t) {});
    return;
  }
  IStagedFile& file = *staged.file;
  staged.result = decode(FileSink(file, staged.target));
  if (staged.result != DecodeResult::Passed) {
    return;
  }
  if (const std::error_code error = file.Finish(platform::DosDateTimeToUnix(entry.dosDateTime))) {
    throw ECantWriteUCF(staged.target, error);
  }
}

// Names and targets are checked before anything is written: an entry this
// reader cannot decode, a name too long for the folder, or a target that
// cannot be replaced, fails the whole extraction at once. Without a folder
// only the entries are checked.
ExtractionResult Preflight(const EntryList& entries, const ITargetFolder* folder) {
  ExtractionResult damaged{Outcome::DamagedEntry, {}};
  ExtractionResult blocked{Outcome::TargetFailed, {}};
  for (const auto& entry : entries) {
    if (entry.fileName.empty()) {
      continue;  // a folder entry creates nothing
    }
    if (DecodableEntry(entry) != DecodeResult::Passed) {
      damaged.failed.push_back(PrintableEntryName(entry.fileName));
      continue;
    }
    if (folder == nullptr) {
      continue;
    }
    // A link is replaced, never followed; a read-only file stays as it is;
    // in a sticky folder another user's file cannot be replaced.
    if (!IsCreatableFileName(entry.fileName) || folder->CheckName(entry.fileName)) {
      blocked.failed.push_back(PrintableEntryName(entry.fileName));
    }
  }
  if (!damaged.failed.empty()) {
    return damaged;
  }
  if (!blocked.failed.empty()) {
    return blocked;
  }
  return {};
}

// For each entry, whether a later one has the same file name. Names are
// grouped by 32 bits of their hash first (8 bytes an entry), so only the
// names of one group are held at a time.
std::vector<bool> SupersededEntries(const EntryList& entries) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byHash;  // hash, index
  byHash.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = entries[i].fileName;
    if (!name.empty()) {
      // A directory within its cap has far fewer than 2^32 entries.
      byHash.emplace_back(static_cast<std::uint32_t>(std::hash<std::string>{}(name)),
                          static_cast<std::uint32_t>(i));
    }
  }
  std::sort(byHash.begin(), byHash.end());
  std::vector<bool> superseded(entries.size(), false);
  for (std::size_t first = 0; first < byHash.size();) {
    std::size_t last = first;
    while (last + 1 < byHash.size() && byHash[last + 1].first == byHash[first].first) {
      ++last;
    }
    if (last > first) {
      // Latest first: every other entry of a name seen already is superseded.
      std::set<std::string> seen;
      for (std::size_t k = last + 1; k-- > first;) {
        if (!seen.insert(entries[byHash[k].second].fileName).second) {
          superseded[byHash[k].second] = true;
        }
      }
    }
    first = last + 1;
  }
  return superseded;
}

// The one engine: decodes and checks every entry, and when `folder` is
// given stages each in it and installs them all once every one has passed.
ExtractionResult DecodeAll(ArchiveInput& input, const EntryList& entries, ITargetFolder* folder,
                           const interfaces::ProgressCallback& progress, unsigned threads) {
  if (auto refused = Preflight(entries, folder); refused.outcome != Outcome::Done) {
    return refused;
  }
  std::uint64_t total = 0;
  for (const auto& entry : entries) {
    if (!entry.fileName.empty()) {
      total = total > UINT64_MAX - entry.compressedSize ? UINT64_MAX : total + entry.compressedSize;
    }
  }
  std::uint64_t done = 0;
  const auto consumed = [&](std::uint64_t bytes) {
    done += bytes;
    if (progress) {
      progress(done, total);
    }
  };
  const auto readInput = [&input, &consumed](unsigned char* buffer, std::size_t size) {
    if (input.Read(buffer, size) != size) {
      throw EFatalUnzipError();
    }
    consumed(size);
  };

  const std::size_t mostInFlight = EntriesInFlight(threads);
  // No more workers than entries that may be with them at once: a thread
  // that could never get an entry only costs what is scarce here.
  const auto workers =
      static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, mostInFlight)));
  Staging staging(folder, workers);
  auto& inFlight = staging.InFlight();
  std::uint64_t bytesInFlight = 0;
  const auto damagedSoFar = [&staging]() {
    return ExtractionResult{Outcome::DamagedEntry, staging.Failed()};
  };
  // False when the entry the oldest worker decoded did not pass.
  const auto waitOldest = [&]() {
    bytesInFlight -= inFlight.front().bytes;
    inFlight.front().done.get();
    const bool passed = inFlight.front().entry->result == DecodeResult::Passed;
    staging.Done(std::move(inFlight.front().entry));
    inFlight.pop_front();
    return passed;
  };

  const std::vector<bool> superseded =
      folder != nullptr ? SupersededEntries(entries) : std::vector<bool>();
  if (folder != nullptr) {
    std::size_t staged = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      staged += superseded[index] || entries[index].fileName.empty() ? 0 : 1;
    }
    staging.Reserve(staged);
  }
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const TZipHeaderInfo entry = entries[index];
    if (entry.fileName.empty()) {
      continue;
    }
    // An entry whose name a later one takes is only checked: the later one
    // is the file that opening leaves.
    std::unique_ptr<StagedEntry> staged =
        staging.Create(index, entry.fileName, !superseded.empty() && superseded[index]);
    if (staged == nullptr) {
      return {Outcome::TargetFailed, {PrintableEntryName(entry.fileName)}};
    }
    SeekToEntryData(input, entry);
    if (mostInFlight > 0 && entry.compressedSize <= kSmallEntry) {
      // Small entries: the compressed bytes are read here, in order, and a
      // worker decodes and writes them.
      auto bytes = std::make_shared<std::vector<unsigned char>>(
          static_cast<std::size_t>(entry.compressedSize));
      readInput(bytes->data(), bytes->size());
      while (!inFlight.empty() &&
             (inFlight.size() >= mostInFlight || bytesInFlight + bytes->size() > kBytesInFlight)) {
        if (!waitOldest()) {
          staging.Drain(true);
          return damagedSoFar();
        }
      }
      // The list makes each entry afresh, so the task keeps its own copy.
      auto task = [staged = staged.get(), entry, bytes]() {
        std::size_t at = 0;
        const CompressedReader read = [&bytes, &at](unsigned char* buffer, std::size_t size) {
          std::copy_n(bytes->data() + at, size, buffer);
          at += size;
        };
        DecodeInto(*staged, entry, read);
      };
      bytesInFlight += bytes->size();
      inFlight.push_back(
          {staging.Pool().Submit(std::move(task)), bytes->size(), std::move(staged)});
      continue;
    }
    DecodeInto(*staged, entry, readInput, threads > 1 && entry.uncompressedSize >= kOverlapFrom);
    if (staged->result != DecodeResult::Passed) {
      // The entries before it first, so the names are in the archive's order.
      staging.Drain(true);
      staging.Done(std::move(staged));
      return damagedSoFar();
    }
    staging.Done(std::move(staged));
  }
  staging.Drain(true);
  if (auto damaged = damagedSoFar(); !damaged.failed.empty()) {
    return damaged;
  }
  if (folder == nullptr) {
    return {};
  }
  if (const auto blocked = staging.Install(entries)) {
    return {Outcome::TargetFailed, {PrintableEntryName(*blocked)}};
  }
  return {};
}

}  // namespace

ExtractionResult ExtractAllOrNothing(ArchiveInput& input, const EntryList& entries,
                                     ITargetFolder& folder,
                                     const interfaces::ProgressCallback& progress,
                                     unsigned threads) {
  return DecodeAll(input, entries, &folder, progress, threads);
}

ExtractionResult ExtractAllOrNothing(ArchiveInput& input, const EntryList& entries,
                                     platform::OpenFolder& folder,
                                     const interfaces::ProgressCallback& progress,
                                     unsigned threads) {
  OpenTargetFolder target(folder);
  return ExtractAllOrNothing(input, entries, target, progress, threads);
}

ExtractionResult CheckAll(ArchiveInput& input, const EntryList& entries,
                          const interfaces::ProgressCallback& progress, unsigned threads) {
  return DecodeAll(input, entries, nullptr, progress, threads);
}

}  // namespace archive
