// Feeds arbitrary bytes, as the archive inside a container, to the job that
// opens containers: the input is sealed with the fuzzer's fixed key and
// opened by jobs::DecryptToFolder into a folder that already holds files
// named like some of the entries (one read-only, which the job must not
// replace), or into a folder that does not exist yet. Each input runs with
// zlib's inflater and, where the build has it, with ISA-L's. Aborts, a
// finding, when:
// - anything escapes the job but a file error (a full disk, which the job
//   leaves to its caller), or a failure comes without a reason;
// - a job that did not succeed changed anything (names, bytes, modes, times)
//   or left a temporary file;
// - after a job that succeeded a file differs from what its entry decodes
//   to, a file not named by an entry changed, or a stray file is there;
// - what zlib's inflater opens, ISA-L's does not open to the same files.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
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
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/sealed_input.h"
#include "jobs/decrypt_job.h"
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

// Runs the job on the container with the reader's inflater as chosen now,
// checks all of the above and clears the target folder. The files a job
// that succeeded left, or nothing.
std::optional<Files> OpenOnce(const fuzzing::ScratchFolder& scratch, const std::string& container,
                              const std::uint8_t* data, std::size_t size) {
  const std::string dest = scratch / "dest";
  fuzzing::MemorySource source(data, size);
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  try {
    reader.ReadDirectory();
  } catch (const archive::EArchiveError&) {
  } catch (const platform::EFileError&) {
  }

  Files expected = size % 7 == 0 ? Files() : fuzzing::PrepareFolder(dest, reader.Entries());
  const auto before = Snapshot(scratch.Path());

  jobs::JobResult result;
  bool raised = false;
  try {
    result = jobs::DecryptToFolder(fuzzing::kPassword, container, dest, false);
  } catch (const platform::EFileError&) {
    raised = true;
  } catch (const std::exception& escaped) {
    Finding("escaped the job:", escaped.what());
  } catch (...) {
    Finding("something that is no exception escaped the job");
  }
  if (raised || result.outcome != jobs::JobOutcome::Done) {
    if (!raised && (result.outcome != jobs::JobOutcome::Failed || result.detail.empty())) {
      Finding("a job that did not open the container says no reason:", result.detail);
    }
    if (Snapshot(scratch.Path()) != before) {
      Finding("a job that did not succeed changed the folder:", result.detail);
    }
    if (!fuzzing::Clear(dest)) {
      Finding("cannot clear the target folder");
    }
    return std::nullopt;
  }

  for (const auto& item : fs::directory_iterator(scratch.Path())) {
    const std::string name = item.path().filename().string();
    if (name != "dest" && item.path().string() != container) {
      Finding("a file outside the target folder:", name);
    }
  }
  if (const auto wrong = fuzzing::WrongAfterOpen(source, reader.Entries(), dest, expected)) {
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
  fuzzing::WriteSealed(data, size, container);
  fuzzing::ChooseThreads(size);
  archive::ChooseReaderInflater(archive::Inflater::Zlib);
  const std::optional<Files> withZlib = OpenOnce(scratch, container, data, size);
  if (!archive::IsalBuiltIn()) {
    return 0;
  }
  archive::ChooseReaderInflater(archive::Inflater::Isal);
  const std::optional<Files> withIsal = OpenOnce(scratch, container, data, size);
  if (withZlib && !withIsal) {
    Finding("zlib's inflater opened what ISA-L's refused");
  }
  if (withZlib && withIsal && *withZlib != *withIsal) {
    Finding("the two inflaters left other files");
  }
  return 0;
}
