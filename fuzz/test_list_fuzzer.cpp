// Feeds arbitrary bytes, as the archive inside a container, to the checking
// and the listing jobs (-test and -list). Aborts, a finding, when:
// - either writes anything, or anything but a file error escapes it;
// - the check and the job that opens containers disagree: a container that
//   opens must check, and one that fails its check must not open (the open
//   may still refuse names the check has no view on);
// - a listing that was given is not one line per entry that opening would
//   create a file for, each ending in LF, or holds a byte below 0x20 but TAB
//   and LF, DEL, a C1 control or a bidirectional control or line separator.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/sealed_input.h"
#include "jobs/check_job.h"
#include "jobs/decrypt_job.h"
#include "jobs/list_job.h"
#include "platform/file_handle.h"

namespace {

constexpr const char* kTarget = "test_list_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  return fuzzing::Snapshot(root, kTarget);
}

// Runs a job; its outcome, or nothing when it raised a file error.
template <typename Job>
std::optional<jobs::JobOutcome> Run(const char* name, Job job) {
  try {
    return job().outcome;
  } catch (const platform::EFileError&) {
    return std::nullopt;
  } catch (const std::exception& escaped) {
    Finding(name, escaped.what());
  } catch (...) {
    Finding(name, "raised something that is no exception");
  }
}

// Why a listing line cannot be shown as it is, or nullptr.
const char* Unsafe(std::string_view line) {
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
    return "a listing line that is not one line";
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
      return "a control byte in the listing";
    }
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    const auto third = i + 2 < line.size() ? static_cast<unsigned char>(line[i + 2]) : 0;
    if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      return "a C1 control in the listing";
    }
    // U+061C, U+200E, U+200F, U+202A to U+202E, U+2028, U+2029, U+2066 to U+2069.
    const bool arabicMark = byte == 0xd8 && next == 0x9c;
    const bool general = byte == 0xe2 && next == 0x80 &&
                         (third == 0x8e || third == 0x8f || (third >= 0xa8 && third <= 0xae));
    const bool isolates = byte == 0xe2 && next == 0x81 && third >= 0xa6 && third <= 0xa9;
    if (arabicMark || general || isolates) {
      return "a bidirectional control or separator in the listing";
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-check-");
  static const std::string container = scratch / "in.orvlomre";
  fuzzing::WriteSealed(data, size, container);
  fuzzing::ChooseThreads(size);
  const auto before = Snapshot(scratch.Path());

  const std::optional<jobs::JobOutcome> checked =
      Run("escaped the check:", [&] { return jobs::TestContainer(fuzzing::kPassword, container); });
  std::size_t lines = 0;
  const std::optional<jobs::JobOutcome> listed = Run("escaped the listing:", [&] {
    return jobs::ListContainer(fuzzing::kPassword, container, [&lines](std::string_view line) {
      if (const char* why = Unsafe(line)) {
        Finding(why, std::string(line));
      }
      ++lines;
    });
  });
  if (Snapshot(scratch.Path()) != before) {
    Finding("the check or the listing wrote something");
  }

  // The listing names each entry opening would create a file for.
  if (listed == jobs::JobOutcome::Done) {
    fuzzing::MemorySource source(data, size);
    archive::TArchiveReader reader;
    reader.SetSource(&source);
    try {
      reader.ReadDirectory();
    } catch (const archive::EArchiveError&) {
      Finding("a listing of an archive whose directory does not read");
    }
    std::size_t files = 0;
    for (const auto& entry : reader.Entries()) {
      files += entry.fileName.empty() ? 0 : 1;
    }
    if (lines != files) {
      Finding("the listing has another number of lines than entries with files",
              std::to_string(lines) + " of " + std::to_string(files));
    }
  } else if (lines != 0) {
    Finding("a listing that failed gave lines");
  }

  const std::string dest = scratch / "dest";
  const std::optional<jobs::JobOutcome> opened = Run("escaped the open:", [&] {
    return jobs::DecryptToFolder(fuzzing::kPassword, container, dest, false);
  });
  if (opened == jobs::JobOutcome::Done && checked != jobs::JobOutcome::Done) {
    Finding("the container opened, but did not check");
  }
  if (!fuzzing::Clear(dest)) {
    Finding("cannot clear the target folder");
  }
  return 0;
}
