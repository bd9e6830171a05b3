// Entry names that Windows changes or refuses on its own, opened by the real
// console program. On Windows every such name is refused before anything is
// written (exit code 2, the folder as it was), and two names that differ
// only in letter case are one name, the later entry winning; on Linux each
// is a plain file name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "jobs/decrypt_job.h"
#include "platform_skips.h"
#include "stored_container.h"
#include "system_values.h"
#include "test_support.h"

using stored_container::Entry;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::RunLomre;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Whether names follow Windows' rules (device names, a trailing dot or
// blank, the characters it refuses).
const bool kWindowsNames = testing_support::kWindowsPaths;

enum class OnWindows {
  Refused,  // exit code 2, nothing written
  Plain,    // a file of that name, as anywhere
};

struct NameCase {
  const char* label;
  std::string name;
  OnWindows onWindows;
};

// One table for both systems.
const std::vector<NameCase> kNames = {
    {"device", "CON", OnWindows::Refused},
    {"device with extension", "NUL.txt", OnWindows::Refused},
    {"serial port", "COM1", OnWindows::Refused},
    {"serial port zero", "com0", OnWindows::Refused},
    {"printer port with extension", "LPT1.log", OnWindows::Refused},
    {"last printer port", "LPT9", OnWindows::Refused},
    {"device in lower case", "aux", OnWindows::Refused},
    {"printer", "Prn.tar.gz", OnWindows::Refused},
    {"device before blanks", "NUL .txt", OnWindows::Refused},
    {"console input", "CONIN$", OnWindows::Refused},
    {"console output with extension", "conout$.txt", OnWindows::Refused},
    {"clock", "CLOCK$", OnWindows::Refused},
    {"superscript port", "COM\u00B9.txt", OnWindows::Refused},
    {"trailing dot", "x.", OnWindows::Refused},
    {"trailing blank", "x ", OnWindows::Refused},
    {"trailing dot and blank", "x. ", OnWindows::Refused},
    {"stream", "x:stream", OnWindows::Refused},
    {"data stream", "ab::$DATA", OnWindows::Refused},
    {"less than", "a<b", OnWindows::Refused},
    {"greater than", "a>b", OnWindows::Refused},
    {"quote", "a\"b", OnWindows::Refused},
    {"bar", "a|b", OnWindows::Refused},
    {"question mark", "a?b", OnWindows::Refused},
    {"star", "a*b", OnWindows::Refused},
    {"control character",
     "a\x01"
     "b",
     OnWindows::Refused},
    {"tab", "tab\there", OnWindows::Refused},
    {"longer than a device", "CONSOLE.txt", OnWindows::Plain},
    {"port ten", "COM10", OnWindows::Plain},
    {"port without number", "LPT", OnWindows::Plain},
    {"device inside", "xCON.txt", OnWindows::Plain},
    {"device after a dot", "file.CON", OnWindows::Plain},
    {"leading blank", " x", OnWindows::Plain},
    {"leading dot", ".x", OnWindows::Plain},
    {"dots inside", "x..y", OnWindows::Plain},
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class SpecialNamesTest : public ::testing::TestWithParam<NameCase> {
 protected:
  // A folder that holds "x" (what "x." and "x " would replace on Windows)
  // and a file of its own.
  std::string OldFolder() {
    const std::string folder = work_ / ("out" + std::to_string(made_++));
    EXPECT_EQ(testing_support::MakeFolder(folder), 0);
    WriteFile(folder + "/x", "old x");
    WriteFile(folder + "/keep.txt", "keep");
    return folder;
  }

  std::string Seal(const std::vector<Entry>& entries) {
    const std::string container = work_ / ("c" + std::to_string(made_++) + ".orvlomre");
    stored_container::Seal(entries, container);
    return container;
  }

  static testing_support::ProcessResult Open(const std::string& container,
                                             const std::string& folder) {
    return RunLomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
  }

  TempDir work_;
  int made_ = 0;
};

TEST_P(SpecialNamesTest, NameIsRefusedOnWindowsOrCreated) {
  const NameCase& c = GetParam();
  const std::string folder = OldFolder();
  // The entry's name comes after one plain entry and before another, so a
  // refusal that came late would show.
  const std::string container =
      Seal({{"first.txt", "first"}, {c.name, "new"}, {"last.txt", "last"}});
  const auto before = SnapshotOf(folder);
  const auto run = Open(container, folder);
  if (kWindowsNames && c.onWindows == OnWindows::Refused) {
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(SnapshotOf(folder), before);
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(folder + "/" + c.name), "new");
  EXPECT_EQ(ReadFile(folder + "/first.txt"), "first");
  EXPECT_EQ(ReadFile(folder + "/last.txt"), "last");
  EXPECT_EQ(ReadFile(folder + "/x"), "old x");
  EXPECT_EQ(ListFolder(folder).size(), 5U);  // x, keep.txt and the three entries
}

std::string CaseName(const ::testing::TestParamInfo<NameCase>& info) {
  std::string out;
  for (const char c : std::string(info.param.label)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (c == ' ') {
      out += '_';
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Names, SpecialNamesTest, ::testing::ValuesIn(kNames), CaseName);

// Two entries Windows takes for one name follow the rule for two entries of
// one name: the later one is the file. On Linux they are two files.
TEST_F(SpecialNamesTest, NamesOfOtherLetterCaseAreOneNameOnWindows) {
  const std::string folder = OldFolder();
  WriteFile(folder + "/Old.TXT", "old");
  const std::string container = Seal({{"A.txt", "first"}, {"a.txt", "second"}, {"old.txt", "new"}});
  const auto run = Open(container, folder);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  if (kWindowsNames) {
    EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"a.txt", "keep.txt", "old.txt", "x"}));
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "second");
    EXPECT_EQ(ReadFile(folder + "/old.txt"), "new");
  } else {
    EXPECT_EQ(ListFolder(folder),
              (std::vector<std::string>{"A.txt", "Old.TXT", "a.txt", "keep.txt", "old.txt", "x"}));
    EXPECT_EQ(ReadFile(folder + "/A.txt"), "first");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "second");
  }
}

// An entry named by the short (8.3) name of a file of another name would
// replace that file: refused, whether the file was there before or this
// open itself put it in place.
TEST_F(SpecialNamesTest, ShortNameOfAnotherFileIsRefused) {
  const std::string folder = OldFolder();
  WriteFile(folder + "/Program Files.txt", "old");
  const std::string shortName = testing_support::ShortNameOf(folder + "/Program Files.txt");
  if (shortName.empty()) {
    GTEST_SKIP() << "no short names here";
  }
  const auto before = SnapshotOf(folder);
  const auto run = Open(Seal({{"ok.txt", "ok"}, {shortName, "new"}}), folder);
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(SnapshotOf(folder), before);

  // A fresh folder gives the first file of a name the same short name.
  const std::string empty = work_ / "empty";
  ASSERT_EQ(testing_support::MakeFolder(empty), 0);
  const auto again = Open(Seal({{"Program Files.txt", "long"}, {shortName, "short"}}), empty);
  EXPECT_EQ(again.exitCode, 2) << again.out << again.err;
  EXPECT_EQ(ListFolder(empty), std::vector<std::string>{});
}

// The job's own account of the refusal names the entry.
TEST_F(SpecialNamesTest, RefusalNamesTheEntry) {
  if (!kWindowsNames) {
    GTEST_SKIP() << "Linux keeps these names";
  }
  const std::string folder = OldFolder();
  const auto before = SnapshotOf(folder);
  const jobs::JobResult result =
      jobs::DecryptToFolder("pw", Seal({{"ok.txt", "ok"}, {"LPT1.log", "new"}}), folder, false);
  EXPECT_EQ(result.outcome, jobs::JobOutcome::Failed);
  EXPECT_NE(result.detail.find("LPT1.log"), std::string::npos) << result.detail;
  EXPECT_EQ(SnapshotOf(folder), before);
}

}  // namespace
