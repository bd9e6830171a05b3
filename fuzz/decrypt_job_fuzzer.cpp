// Feeds arbitrary bytes, as the archive inside a container, to the job that
// opens containers. The first three bytes of an input choose how the job is
// run and what a person does at its questions; the rest is the archive,
// sealed with the fuzzer's fixed key and opened by jobs::DecryptToFolder
// into a folder that already holds files named like some of the entries
// (one read-only, which the job must not replace, and at the first entry's
// name a file or what the folder must refuse: a folder, a pipe, a link, a
// file of another user), or into a folder that does not exist yet.
//   byte 0: bit 0 interactive (the window's questions); bit 1 the person
//           frees the locked file when told it is locked; bit 2 the answer
//           to "replace the old files?" is Yes, else No; bit 3 the folder
//           does not exist yet; bits 4 to 6 what stands at the first
//           entry's name (fuzzing::Plant);
//   byte 1: the progress report after which the caller asks the job to
//           stop (0: never);
//   byte 2: bit 0 the first entry's file is read-only, bit 1 it is held
//           locked (flock) by "another program", the fuzzer itself; bit 2
//           the container lacks its last byte, bit 3 it is not there, bit 4
//           the cipher component cannot be made, bit 5 the container
//           shrinks to half at the progress report byte 1 names (instead
//           of the stop), so that the disk gives a short read.
// Each input runs with zlib's inflater and, where the build has it, with
// ISA-L's. Aborts, a finding, when:
// - anything escapes the job but a file error (a full disk, which the job
//   leaves to its caller), or a failure comes without a reason;
// - the outcome does not follow the answers: a job stopped without being
//   declined or finding its file locked, a job cancelled that no one asked
//   to stop, a job that replaced files without asking first or after No,
//   a locked file that was not reported, an interactive outcome not shown;
// - a job that did not succeed changed anything (names, bytes, modes, times)
//   or left a temporary file;
// - after a job that succeeded a file differs from what its entry decodes
//   to, a file not named by an entry changed, or a stray file is there;
// - what zlib's inflater opens, ISA-L's does not open to the same files.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/entry_decoder.h"
#include "archive/raw_inflate.h"
#include "archive/safe_names.h"
#include "crypto/crypt_component.h"
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/sealed_input.h"
#include "interfaces/prompts.h"
#include "jobs/decrypt_job.h"
#include "jobs/job_messages.h"
#include "platform/file_handle.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "decrypt_job_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  return fuzzing::Snapshot(root, kTarget);
}

using fuzzing::Files;

// How the input asks the job to run, from its first bytes.
struct Choices {
  bool interactive = false;
  bool freeOnPrompt = false;
  bool replace = false;
  bool newFolder = false;
  fuzzing::Plant plant = fuzzing::Plant::File;
  unsigned stopAfter = 0;
  bool readOnly = false;
  bool locked = false;
  bool cutShort = false;
  bool missing = false;
  bool noCipher = false;
  bool shrinks = false;
};

constexpr std::size_t kChoiceBytes = 3;

Choices ChoicesOf(const std::uint8_t* data, std::size_t size) {
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
  Choices c;
  c.interactive = (at(0) & 1) != 0;
  c.freeOnPrompt = (at(0) & 2) != 0;
  c.replace = (at(0) & 4) != 0;
  c.newFolder = (at(0) & 8) != 0;
  c.plant = fuzzing::PlantOf((at(0) >> 4) & 7);
  c.stopAfter = at(1);
  c.readOnly = (at(2) & 1) != 0;
  c.locked = (at(2) & 2) != 0;
  c.cutShort = (at(2) & 4) != 0;
  c.missing = (at(2) & 8) != 0;
  c.noCipher = (at(2) & 16) != 0;
  c.shrinks = (at(2) & 32) != 0;
  return c;
}

// A person at the window's questions, answering as the input chose; the
// lock is what another program holds on a file, released when the person
// is told of it (if the input says so).
class ScriptedPerson final : public interfaces::IPrompts {
 public:
  ScriptedPerson(const Choices& choices, std::function<void()> free)
      : choices_(choices), free_(std::move(free)) {}

  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  interfaces::MessageAnswer SystemMessageBox(const std::string& text, const std::string&,
                                             interfaces::MessageButtons buttons) override {
    if (buttons == interfaces::MessageButtons::Ok) {
      toldLocked = toldLocked || text.rfind(jobs::kLockedPrompt, 0) == 0;
      if (choices_.freeOnPrompt) {
        free_();
      }
      return interfaces::MessageAnswer::Ok;
    }
    if (text == jobs::kOverwriteQuestion) {
      askedReplace = true;
    }
    return choices_.replace ? interfaces::MessageAnswer::Yes : interfaces::MessageAnswer::No;
  }

  std::vector<std::string> shown;
  bool toldLocked = false;
  bool askedReplace = false;

 private:
  Choices choices_;
  std::function<void()> free_;
};

// Runs the job on the container with the reader's inflater as chosen now,
// checks all of the above and clears the target folder. The files a job
// that succeeded left, or nothing.
std::optional<Files> OpenOnce(const fuzzing::ScratchFolder& scratch, const std::string& container,
                              const Choices& choices, const std::uint8_t* data, std::size_t size) {
  const std::string dest = scratch / "dest";
  // Sealed again for each run: a run may cut the container.
  fuzzing::WriteSealed(data, size, container);
  if (choices.cutShort) {
    fs::resize_file(container, fs::file_size(container) - 1);
  }
  if (choices.missing) {
    fs::remove(container);
  }
  fuzzing::MemorySource source(data, size);
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  try {
    reader.ReadDirectory();
  } catch (const archive::EArchiveError&) {
  } catch (const platform::EFileError&) {
  }

  Files expected =
      choices.newFolder ? Files() : fuzzing::PrepareFolder(dest, reader.Entries(), choices.plant);
  // The first entry's file, as the input makes it: read-only, or locked by
  // a descriptor of the fuzzer's own (flock counts descriptors, not
  // processes).
  const auto& entries = reader.Entries();
  const std::string first = entries.empty() ? std::string() : entries[0].fileName;
  const std::string firstPath = dest + "/" + first;
  struct stat firstStat {};
  const bool firstIsFile = !choices.newFolder && archive::IsCreatableFileName(first) &&
                           first != "keep.txt" && ::lstat(firstPath.c_str(), &firstStat) == 0 &&
                           S_ISREG(firstStat.st_mode);
  int lock = -1;
  if (firstIsFile && choices.readOnly) {
    ::chmod(firstPath.c_str(), 0444);
  }
  if (firstIsFile && choices.locked) {
    lock = ::open(firstPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock);
      lock = -1;
    }
  }
  // The folder as the job finds it; the container too, unless the input
  // has it shrink under the job.
  const auto look = [&] {
    auto now = Snapshot(scratch.Path());
    if (choices.shrinks) {
      now.erase(container.substr(scratch.Path().size()));
    }
    return now;
  };
  auto before = look();
  const auto free = [&] {
    if (lock >= 0) {
      ::close(lock);
      lock = -1;
    }
    if (firstIsFile && choices.readOnly) {
      ::chmod(firstPath.c_str(), 0644);
    }
    // What the person changed is the folder the job goes on with.
    before = look();
  };
  ScriptedPerson person(choices, free);

  unsigned reports = 0;
  bool askedToStop = false;
  jobs::JobServices services;
  services.prompts = &person;
  if (choices.stopAfter != 0 && choices.shrinks) {
    services.cancelRequested = [&] {
      if (++reports == choices.stopAfter) {
        fs::resize_file(container, fs::file_size(container) / 2);
      }
      return false;
    };
  } else if (choices.stopAfter != 0) {
    services.cancelRequested = [&] {
      askedToStop = askedToStop || ++reports >= choices.stopAfter;
      return askedToStop;
    };
  }
  if (choices.noCipher) {
    services.cryptFactory = [] { return std::unique_ptr<crypto::ICryptComponent>(); };
  }

  jobs::JobResult result;
  bool raised = false;
  try {
    result =
        jobs::DecryptToFolder(fuzzing::kPassword, container, dest, choices.interactive, services);
  } catch (const platform::EFileError&) {
    raised = true;
  } catch (const std::exception& escaped) {
    Finding("escaped the job:", escaped.what());
  } catch (...) {
    Finding("something that is no exception escaped the job");
  }
  if (lock >= 0) {
    ::close(lock);
  }
  const jobs::JobOutcome outcome = result.outcome;

  // The outcome follows what the person and the caller did.
  if (!raised) {
    if ((outcome == jobs::JobOutcome::CipherUnavailable) != choices.noCipher) {
      Finding("the cipher component was or was not made against the choice:", result.detail);
    }
    const bool unsound = choices.noCipher || choices.missing || choices.cutShort;
    if (unsound && outcome == jobs::JobOutcome::Done) {
      Finding("a job without a cipher or a sound container said it was done");
    }
    if (!choices.noCipher && choices.missing &&
        result.failure.kind != jobs::FailureKind::CannotRead) {
      Finding("a container that is not there was not reported unreadable:", result.detail);
    }
    if (!choices.noCipher && !choices.missing && choices.cutShort &&
        result.failure.kind != jobs::FailureKind::WrongPassword) {
      Finding("a container that is no whole number of blocks was not reported damaged:",
              result.detail);
    }
    if (outcome == jobs::JobOutcome::Stopped) {
      const bool declined = person.askedReplace && !choices.replace;
      const bool stillLocked = result.failure.kind == jobs::FailureKind::StillLocked;
      if (!choices.interactive || !(declined || (stillLocked && person.toldLocked))) {
        Finding("a job stopped that was neither declined nor found its file locked");
      }
      if (stillLocked && (result.detail.empty() || person.shown.empty())) {
        Finding("a file that stayed locked was not reported");
      }
    }
    if (outcome == jobs::JobOutcome::Cancelled &&
        (!askedToStop || result.failure.kind != jobs::FailureKind::Cancelled ||
         result.detail.empty())) {
      Finding("a job was cancelled that no one asked to stop, or without saying so");
    }
    if (choices.interactive && outcome != jobs::JobOutcome::Stopped && person.shown.empty()) {
      Finding("an interactive job did not show how it ended:", result.detail);
    }
    if (choices.interactive && outcome == jobs::JobOutcome::Done &&
        person.shown.back() != jobs::kDecryptDone) {
      Finding("an interactive job that succeeded said otherwise:", person.shown.back());
    }
    if (choices.interactive && person.askedReplace && !choices.replace &&
        outcome != jobs::JobOutcome::Stopped) {
      Finding("the job went on after the person declined to replace the old files");
    }
    if (firstIsFile && choices.interactive && (choices.readOnly || choices.locked) &&
        !person.toldLocked && outcome != jobs::JobOutcome::Failed &&
        outcome != jobs::JobOutcome::CipherUnavailable) {
      Finding("the job did not say that the first file was locked");
    }
  }

  if (raised || outcome != jobs::JobOutcome::Done) {
    if (!raised && outcome != jobs::JobOutcome::Stopped && result.detail.empty()) {
      Finding("a job that did not open the container says no reason:", result.detail);
    }
    if (look() != before) {
      Finding("a job that did not succeed changed the folder:", result.detail);
    }
    if (!fuzzing::Clear(dest)) {
      Finding("cannot clear the target folder");
    }
    return std::nullopt;
  }

  // A job that replaced a file asked first, when it ran with the window.
  if (choices.interactive && !person.askedReplace) {
    for (const auto& entry : entries) {
      if (archive::IsCreatableFileName(entry.fileName) &&
          before.count("/dest/" + entry.fileName) != 0) {
        Finding("the job replaced a file without asking:", entry.fileName);
      }
    }
  }
  for (const auto& item : fs::directory_iterator(scratch.Path())) {
    const std::string name = item.path().filename().string();
    if (name != "dest" && item.path().string() != container) {
      Finding("a file outside the target folder:", name);
    }
  }
  if (const auto wrong = fuzzing::WrongAfterOpen(source, entries, dest, expected)) {
    Finding(wrong->c_str());
  }
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-job-");
  static const std::string container = scratch / "in.orvlomre";
  const Choices choices = ChoicesOf(data, size);
  const std::size_t skip = std::min(size, kChoiceBytes);
  data += skip;
  size -= skip;
  fuzzing::ChooseThreads(size);
  archive::ChooseReaderInflater(archive::Inflater::Zlib);
  const std::optional<Files> withZlib = OpenOnce(scratch, container, choices, data, size);
  if (!archive::IsalBuiltIn()) {
    return 0;
  }
  archive::ChooseReaderInflater(archive::Inflater::Isal);
  const std::optional<Files> withIsal = OpenOnce(scratch, container, choices, data, size);
  if (withZlib && !withIsal) {
    Finding("zlib's inflater opened what ISA-L's refused");
  }
  if (withZlib && withIsal && *withZlib != *withIsal) {
    Finding("the two inflaters left other files");
  }
  return 0;
}
