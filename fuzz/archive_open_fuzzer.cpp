// Feeds arbitrary bytes, as a plain archive held in memory, to the engine
// both programs open with (TArchiveReader::ExtractAllOrNothing), over a
// folder that already holds files named like some of the entries (or, for
// some inputs, a folder that does not exist yet, made as the opening job
// makes it). Aborts, a finding, on:
// - anything raised but an archive or file error;
// - an open that did not succeed and changed the folder in any way (names,
//   bytes, modes, times), left a temporary file, or left a folder it made;
// - a successful open after which a file differs from what its entry
//   decodes to, a file not named by an entry changed, or a stray file is
//   there;
// - a test of every entry (TestAll) that writes anything or disagrees with
//   the open (checked on one input in four: it decodes every entry again);
// - the two inflaters disagreeing: each input is opened with zlib's and,
//   where the build has it, with ISA-L's; what zlib opens ISA-L must open to
//   the same files (ISA-L alone taking a stream zlib refuses is known, and
//   its files have then passed the size and CRC checks).
// One input in five is read through the file-backed source, the others
// from memory; for one in eleven the disk takes files of a few KiB at most
// (the process's file size limit, RLIMIT_FSIZE, lowered for the open: a
// real short write, then EFBIG), so that a write fails at a byte the input
// decides.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/entry_decoder.h"
#include "archive/raw_inflate.h"
#include "archive/safe_names.h"
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "interfaces/byte_source.h"
#include "platform/file_handle.h"
#include "platform/made_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "archive_open_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

// Lowers the process's file size limit for as long as it lives, so that
// writes past `bytes` fail as on a full disk (SIGXFSZ ignored, as the
// programs ignore it); nothing when `bytes` is empty.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::optional<rlim_t> bytes) {
    if (!bytes || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
      return;
    }
    static const bool ignored = (std::signal(SIGXFSZ, SIG_IGN), true);
    (void)ignored;
    rlimit lowered = saved_;
    lowered.rlim_cur = *bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (active_) {
      ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  bool active_ = false;
};

// How an operation ended: a failed write (the small disk) apart from the
// archive's own errors.
enum class Ending { Returned, ArchiveError, EFileError, WriteFailed };

template <typename Op>
Ending Run(Op op) {
  try {
    op();
  } catch (const archive::ECantWriteUCF& failed) {
    if (failed.code() != std::errc::file_too_large) {
      Finding("a write failed for another reason than the file size limit:",
              failed.code().message());
    }
    return Ending::WriteFailed;
  } catch (const archive::EArchiveError&) {  // EListError included
    return Ending::ArchiveError;
  } catch (const platform::EFileError&) {
    return Ending::EFileError;
  }
  return Ending::Returned;
}

// The scratch folder as it is now.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  return fuzzing::Snapshot(root, kTarget);
}

// Removes the target folder and what is in it, for the next input.
void Clear(const std::string& dest) {
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }
}

// What a successful open left in the target folder: each file's bytes by
// its name.
using fuzzing::Files;

// Opens the input into the scratch folder with the reader's inflater as it
// is chosen now, checks all of the above, and clears the folder again. The
// files the open left, or nothing when it did not succeed.
std::optional<Files> OpenOnce(const fuzzing::ScratchFolder& scratch, const std::uint8_t* data,
                              std::size_t size) {
  const std::string dest = scratch / "dest";
  fuzzing::MemorySource source(data, size);
  fuzzing::ChooseThreads(size);

  // One input in five is read from a file, as the programs read an archive
  // named on their command line; the others from memory.
  archive::TArchiveReader reader;
  const bool fromFile = size % 5 == 2;
  const std::string zip = scratch / "in.zip";
  if (fromFile) {
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    reader.SetZipName(zip);
  } else {
    reader.SetSource(&source);
  }
  reader.SetDestDir(dest);
  Run([&] {
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      (void)reader.EntryFileName(i);
    }
  });

  // The folder as the open finds it: for most inputs it holds a file of
  // every other entry's name (one of them read-only, which the open must
  // not replace), at the first entry's name a file or something the open
  // must refuse, and one more file; for some it does not exist yet.
  const bool newFolder = size % 7 == 0;
  fuzzing::Files expected =
      newFolder ? fuzzing::Files()
                : fuzzing::PrepareFolder(dest, reader.Entries(), fuzzing::PlantOf(size / 7));
  const auto before = Snapshot(scratch.Path());

  const bool test = size % 4 == 1;
  bool passed = false;
  Ending tested = Ending::Returned;
  if (test) {
    tested = Run([&] { passed = reader.TestAll(); });
    if (Snapshot(scratch.Path()) != before) {
      Finding("the test of every entry changed the folder");
    }
  }

  // The folder is made, and kept only by a successful open, as the opening
  // job does.
  std::optional<platform::MadeFolders> made(std::in_place, dest);
  archive::ExtractionResult result;
  const std::optional<rlim_t> limit =
      size % 11 == 5 ? std::optional<rlim_t>(1 + (size * 37) % 6144) : std::nullopt;
  const Ending opened = Run([&] {
    const FileSizeLimit disk(limit);
    result = reader.ExtractAllOrNothing();
  });
  if (opened == Ending::WriteFailed && !limit) {
    Finding("a write failed on a disk without a limit");
  }
  const bool done =
      opened == Ending::Returned && result.outcome == archive::ExtractionResult::Outcome::Done;
  if (done) {
    made->Keep();
  }
  made.reset();

  // The test and the open run one engine: they agree on the archive.
  if (test && tested == Ending::ArchiveError && done) {
    Finding("the test raised, the open succeeded");
  }
  if (test && tested == Ending::Returned && passed &&
      (opened == Ending::ArchiveError ||
       result.outcome == archive::ExtractionResult::Outcome::DamagedEntry)) {
    Finding("the test passed, the open found a damaged entry");
  }
  if (test && done && reader.EntryCount() > 0 && !(tested == Ending::Returned && passed)) {
    Finding("the open succeeded, the test did not pass");
  }

  if (!done) {
    if (Snapshot(scratch.Path()) != before) {
      Finding("an open that did not succeed changed the folder");
    }
    Clear(dest);
    if (fromFile) {
      std::filesystem::remove(zip);
    }
    return std::nullopt;
  }

  for (const auto& item : fs::directory_iterator(scratch.Path())) {
    if (item.path().filename() != "dest" && !(fromFile && item.path().string() == zip)) {
      Finding("a file outside the target folder:", item.path().string());
    }
  }
  if (const auto wrong = fuzzing::WrongAfterOpen(source, reader.Entries(), dest, expected)) {
    Finding(wrong->c_str());
  }
  Clear(dest);
  if (fromFile) {
    std::filesystem::remove(zip);
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-open-");
  archive::ChooseReaderInflater(archive::Inflater::Zlib);
  const std::optional<Files> withZlib = OpenOnce(scratch, data, size);
  if (!archive::IsalBuiltIn()) {
    return 0;
  }
  archive::ChooseReaderInflater(archive::Inflater::Isal);
  const std::optional<Files> withIsal = OpenOnce(scratch, data, size);
  // ISA-L takes some streams zlib refuses (incomplete code sets); what it
  // makes of them has passed the open's size and CRC checks. The other way
  // round, or other files from the same entries, is a fault of one of them.
  if (withZlib && !withIsal) {
    Finding("zlib's inflater opened what ISA-L's refused");
  }
  if (withZlib && withIsal && *withZlib != *withIsal) {
    Finding("the two inflaters left other files");
  }
  return 0;
}
