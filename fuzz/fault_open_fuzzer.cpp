// Opens arbitrary bytes, as a plain archive held in memory, into a folder
// that fails on purpose: the first bytes of an input choose the operation
// of the folder that fails (checking a target, staging a file, writing it,
// closing it, putting it in place), at which of its calls or at which byte,
// with which error number, and how many threads decode; the rest is the
// archive. Each input is opened twice over a folder that holds files named
// like some of the entries: through a folder that fails nowhere, then
// through the failing one. Aborts, a finding, on:
// - anything raised but an archive error;
// - an open that met the fault and said it was done;
// - an open that met the fault and did not say so, where the open without
//   it was done: a failed write or close is raised with its error number, a
//   target that cannot be checked, staged or placed is the outcome
//   TargetFailed (no descriptor left: ETooManyOpenFiles);
// - an open that did not succeed and changed the folder in any way (names,
//   bytes, modes, times) or left a temporary file;
// - an open that never met the fault and ended otherwise than the open
//   without it, or left other files.

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/folder_extraction.h"
#include "archive/open_target_folder.h"
#include "archive/raw_inflate.h"
#include "fault_devices.h"
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "platform/open_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "fault_open_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

using Operation = testing_support::FolderFault::Operation;
using Outcome = archive::ExtractionResult::Outcome;

// The bytes before the archive: operation, error, call or byte (three
// bytes, little-endian), threads and inflater.
constexpr std::size_t kHeader = 6;

constexpr Operation kOperations[] = {Operation::CheckName, Operation::Stage, Operation::Write,
                                     Operation::Finish, Operation::Place};
constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EROFS, EDQUOT, EPERM, EFBIG, EMFILE, ENFILE};

// How an open ended: the outcome, or the error raised.
struct Ending {
  enum class Kind { Outcome, CantWrite, TooManyFiles, OtherArchiveError } kind = Kind::Outcome;
  Outcome outcome = Outcome::Done;
  std::error_code code;  // CantWrite

  bool Done() const { return kind == Kind::Outcome && outcome == Outcome::Done; }
  bool operator==(const Ending& other) const {
    return kind == other.kind && outcome == other.outcome && code == other.code;
  }
};

Ending Open(archive::ArchiveInput& input, const archive::EntryList& entries,
            const std::string& dest, const testing_support::FolderFault& fault, unsigned threads,
            bool& met) {
  platform::OpenFolder open(dest);
  archive::OpenTargetFolder real(open);
  testing_support::FailingFolder failing(real, fault);
  Ending ending;
  try {
    ending.outcome = archive::ExtractAllOrNothing(input, entries, failing, {}, threads).outcome;
  } catch (const archive::ECantWriteUCF& error) {
    ending.kind = Ending::Kind::CantWrite;
    ending.code = error.code();
  } catch (const archive::ETooManyOpenFiles&) {
    ending.kind = Ending::Kind::TooManyFiles;
  } catch (const archive::EArchiveError&) {
    ending.kind = Ending::Kind::OtherArchiveError;
  }
  met = failing.Failed();
  return ending;
}

// Whether `ending` is how an open reports `fault`, when nothing else went
// wrong.
bool ReportsFault(const Ending& ending, const testing_support::FolderFault& fault) {
  const std::error_code code(fault.errorNumber, std::generic_category());
  switch (fault.at) {
    case Operation::Write:
    case Operation::Finish:
      return ending.kind == Ending::Kind::CantWrite && ending.code == code;
    case Operation::Stage:
      if (fault.errorNumber == EMFILE || fault.errorNumber == ENFILE) {
        return ending.kind == Ending::Kind::TooManyFiles;
      }
      return ending.kind == Ending::Kind::Outcome && ending.outcome == Outcome::TargetFailed;
    case Operation::CheckName:
    case Operation::Place:
      return ending.kind == Ending::Kind::Outcome && ending.outcome == Outcome::TargetFailed;
    case Operation::None:
      break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-fault-");
  if (size < kHeader) {
    return 0;
  }
  testing_support::FolderFault fault;
  fault.at = kOperations[data[0] % std::size(kOperations)];
  fault.errorNumber = kErrors[data[1] % std::size(kErrors)];
  const std::uint64_t where =
      data[2] | (std::uint64_t{data[3]} << 8) | (std::uint64_t{data[4]} << 16);
  // A call: the entries of an input are few; a byte: anywhere in its files.
  (fault.at == Operation::Write ? fault.byte : fault.call) =
      fault.at == Operation::Write ? where : where % 64;
  const unsigned threads = (data[5] & 1) != 0 ? 2 : 1;
  archive::ChooseReaderInflater((data[5] & 2) != 0 && archive::IsalBuiltIn()
                                    ? archive::Inflater::Isal
                                    : archive::Inflater::Zlib);

  fuzzing::MemorySource source(data + kHeader, size - kHeader);
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  try {
    reader.ReadDirectory();
  } catch (const archive::EArchiveError&) {
    return 0;
  }
  const archive::EntryList& entries = reader.Entries();
  const std::string dest = scratch / "dest";

  // Without the fault: how the open ends, and the files it leaves.
  fuzzing::Files held = fuzzing::PrepareFolder(dest, entries);
  bool met = false;
  Ending plain;
  {
    archive::ArchiveInput input(source);
    plain = Open(input, entries, dest, {}, threads, met);
  }
  if (met) {
    Finding("a folder without a fault failed");
  }
  std::optional<std::map<std::string, std::string>> plainFiles;
  if (plain.Done()) {
    if (const auto wrong = fuzzing::WrongAfterOpen(source, entries, dest, held)) {
      Finding(wrong->c_str());
    }
    plainFiles = held;
  }
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }

  // With the fault.
  fuzzing::PrepareFolder(dest, entries);
  const auto before = fuzzing::Snapshot(scratch.Path(), kTarget);
  Ending faulted;
  {
    archive::ArchiveInput input(source);
    faulted = Open(input, entries, dest, fault, threads, met);
  }
  if (met && faulted.Done()) {
    Finding("an open that met the fault said it was done");
  }
  if (met && plain.Done() && !ReportsFault(faulted, fault)) {
    Finding("an open that met the fault did not report it");
  }
  if (!met && !(faulted == plain)) {
    Finding("an open that never met the fault ended otherwise");
  }
  if (!faulted.Done()) {
    if (fuzzing::Snapshot(scratch.Path(), kTarget) != before) {
      Finding("an open that did not succeed changed the folder");
    }
  } else {
    fuzzing::Files now;
    for (const auto& item : fs::directory_iterator(dest)) {
      now[item.path().filename().string()] = fuzzing::ReadWhole(item.path().string());
    }
    if (!plainFiles || now != *plainFiles) {
      Finding("an open that never met the fault left other files");
    }
  }
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }
  return 0;
}
