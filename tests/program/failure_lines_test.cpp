// Real runs of `lomre`, one golden table: for every way a job fails, its
// exit code, its standard output (as it always was: empty) and its one line
// of reason on standard error; the help and the version; and a password
// typed after a blank for "=" never echoed. No failing run changes a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch_texts.h"
#include "folder_snapshot.h"
#include "platform_skips.h"
#include "system_values.h"
#include "test_support.h"

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Builds the whole expected text of standard error, prefix and line end included. Comparing it for
// equality also catches a second line or a bare LF.
std::string Reason(const std::string& text) { return "lomre: " + text + "\r\n"; }

// Gives each test fresh folders holding sources, a good container and targets that must survive.
// The program runs inside work_, so arguments are relative names and the expected messages can be
// fixed strings.
class FailureLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha\n");
    WriteFile(work_ / "b.txt", "beta\n");
    // 2 << 20 is 2097152 bytes, twice the small disk of 1048576, so unpacking this file there has
    // to run out of space.
    WriteFile(work_ / "big.bin", testing_support::RandomBytes(std::size_t{2} << 20, 9));
    ASSERT_EQ(testing_support::MakeFolder(work_ / "dir", 0755), 0);
    // Sealed with "pw" in lower case; the wrong-password rows use "PW", so they also show that
    // case counts. A fatal failure here keeps the test body from running.
    ASSERT_EQ(
        Lomre({"-encrypt", "-password=pw", "-files=a.txt;big.bin", "-to_file=c.orvlomre"}).exitCode,
        0);
    WriteFile(work_ / "old.orvlomre", "an old container");
    // For the runs made as nobody, which need root (on Linux).
    if (testing_support::RunningAsRoot()) {
      using std::filesystem::perms;
      // Set after the file is written. Mode bits do not stop root, which is why the row with this
      // target runs as nobody.
      std::filesystem::permissions(work_ / "old.orvlomre", perms(0444));
      // Written by nobody in the runs below that are made as nobody.
      ASSERT_EQ(testing_support::MakeFolder(work_ / "open", 0777), 0);
      // Sets the mode outright, since a umask can take bits from a folder being created: 022 turns
      // 0777 into 0755. Nobody must be able to write here, so that the unreadable source is the
      // only reason for that run to fail.
      std::filesystem::permissions(work_ / "open", perms(0777));
      WriteFile(work_ / "secret.txt", "only root reads this\n");
      std::filesystem::permissions(work_ / "secret.txt", perms(0600));
    }
  }

  // Runs the program in work_ with its temporary files sent to tmp_, where leftovers can be found.
  // Without a uid it goes through RunLomre; with one, it starts a copy of the program that the
  // other user may execute.
  ProcessResult Lomre(const std::vector<std::string>& args,
                      std::optional<unsigned> uid = std::nullopt) {
    ProcessOptions options;
    options.workingDir = work_.path();
    options.extraEnv = {"TMPDIR=" + tmp_.path(), "LOMRE_PROGRESS=0"};
    if (!uid) return testing_support::RunLomre(args, options);
    options.uid = uid;
    // An empty path means no copy exists yet. The copy is made at the first run under another uid
    // and reused by later ones in the same test.
    if (programForOthers_.empty()) {
      programForOthers_ = testing_support::CopyEveryoneCanRun(
          testing_support::BuiltProgram("lomre"), programs_.path());
    }
    // RunProcess takes the full command, so the program goes first; RunLomre above is given the
    // arguments alone.
    std::vector<std::string> argv{programForOthers_};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::RunProcess(argv, options);
  }

  TempDir work_;
  TempDir tmp_;
  // Kept apart from work_ because the copy is made inside Lomre(), after the "before" snapshot; in
  // work_ it would count as a change made by the run.
  TempDir programs_;
  std::string programForOthers_;
};

TEST_F(FailureLinesTest, GoldenRuns) {
  // Taken from the program itself, so the help rows prove that every spelling prints the same
  // text. What the text says is checked in HelpSaysEverything.
  const std::string help = Lomre({"--help"}).out;
  const std::string illegalHidden = "Illegal parameter:<hidden>\r\n\r\n" + batch_texts::kUsage;
  enum class Needs { Nothing, RootOnLinux, SmallDisk };
  struct Golden {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
    Needs needs = Needs::Nothing;
  };
  // The rows share one folder, which works because no run may change it. Failures of the job give
  // 2, or 1 for the full disk, with the reason on standard error; illegal parameters give 4 and
  // speak on standard output. "dir/../a.txt" differs from "a.txt" as text, so it gets past the
  // "listed twice" reason and fails on the equal file name instead.
  const std::vector<Golden> cases = {
      {"wrong password, open",
       {"-decrypt", "-password=PW", "-file=c.orvlomre", "-to_folder=out"},
       2,
       "",
       Reason("cannot open c.orvlomre: wrong password or damaged container")},
      {"wrong password, check",
       {"-test", "-password=PW", "-file=c.orvlomre"},
       2,
       "",
       Reason("cannot check c.orvlomre: wrong password or damaged container")},
      {"wrong password, list",
       {"-list", "-password=PW", "-file=c.orvlomre"},
       2,
       "",
       Reason("cannot list c.orvlomre: wrong password or damaged container")},
      {"a file that is no container",
       {"-decrypt", "-password=pw", "-file=a.txt", "-to_folder=out"},
       2,
       "",
       Reason("cannot open a.txt: wrong password or damaged container")},
      {"a damaged container",
       {"-test", "-password=pw", "-file=b.txt"},
       2,
       "",
       Reason("cannot check b.txt: wrong password or damaged container")},
      {"no -to_file",
       {"-encrypt", "-password=pw", "-files=a.txt"},
       2,
       "",
       Reason("cannot seal: no container to write (-to_file)")},
      {"the target is a folder",
       {"-encrypt", "-password=pw", "-files=a.txt", "-to_file=dir"},
       2,
       "",
       Reason("cannot write dir: it is a folder")},
      {"the target's folder is missing",
       {"-encrypt", "-password=pw", "-files=a.txt", "-to_file=no/c.orvlomre"},
       2,
       "",
       Reason("cannot write no/c.orvlomre: No such file or directory")},
      {"the same name twice",
       {"-encrypt", "-password=pw", "-files=a.txt;a.txt", "-to_file=new.orvlomre"},
       2,
       "",
       Reason("cannot seal a.txt: it is listed twice")},
      {"two files of one name",
       {"-encrypt", "-password=pw", "-files=a.txt;dir/../a.txt", "-to_file=new.orvlomre"},
       2,
       "",
       Reason("cannot seal dir/../a.txt: a file of the same name is already packed")},
      {"help", {"--help"}, 0, help, ""},
      {"help, short", {"-h"}, 0, help, ""},
      {"help, question mark", {"-?"}, 0, help, ""},
      {"help, one dash and any case", {"-Help"}, 0, help, ""},
      {"help after valid options", {"-encrypt", "-password=pw", "-help"}, 0, help, ""},
      {"an illegal parameter before help still ends the run",
       {"-x", "--help"},
       4,
       "Illegal parameter:-x\r\n\r\n" + batch_texts::kUsage,
       ""},
      {"version", {"--version"}, 0, "lomre 1.0.0\r\n", ""},
      {"version, one dash", {"-version"}, 0, "lomre 1.0.0\r\n", ""},
      {"a password after a blank is hidden",
       {"-decrypt", "-password", "Secret-1", "-file=c.orvlomre"},
       4,
       illegalHidden,
       ""},
      {"hidden also when it looks like an option",
       {"-password", "-secret", "-encrypt"},
       4,
       illegalHidden,
       ""},
      {"a word after -password= is shown as before",
       {"-password=pw", "word"},
       4,
       "Illegal parameter:word\r\n\r\n" + batch_texts::kUsage,
       ""},
      {"a read-only target",
       {"-encrypt", "-password=pw", "-files=a.txt", "-to_file=old.orvlomre"},
       2,
       "",
       Reason("cannot write old.orvlomre: the file is read-only"),
       Needs::RootOnLinux},
      {"an unreadable source",
       {"-encrypt", "-password=pw", "-files=secret.txt", "-to_file=open/s.orvlomre"},
       2,
       "",
       Reason("cannot seal secret.txt: Permission denied"),
       Needs::RootOnLinux},
      {"a full disk while opening",
       {"-decrypt", "-password=pw", "-file=c.orvlomre", "-to_folder=small"},
       1,
       "",
       Reason("cannot write small/big.bin: No space left on device"),
       Needs::SmallDisk},
  };

  // A 1 MiB file system to open a container of 2 MiB into.
  bool haveSmallDisk = false;
  if (testing_support::RunningAsRoot()) {
    ASSERT_EQ(testing_support::MakeFolder(work_ / "small", 0755), 0);
    // Mounting can be refused even to root; the result then skips the row that needs the disk
    // instead of failing the test.
    haveSmallDisk = testing_support::MountSmallDisk(work_ / "small", std::size_t{1} << 20);
  }
  const bool linuxRoot = testing_support::RunningAsRoot();

  for (const Golden& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.needs == Needs::RootOnLinux && !linuxRoot) ||
        (c.needs == Needs::SmallDisk && !haveSmallDisk)) {
      // Skips one row and goes on; GTEST_SKIP would leave the whole test.
      std::printf("skipped: %s (needs root on Linux%s)\n", c.name,
                  c.needs == Needs::SmallDisk ? " and a tmpfs" : "");
      continue;
    }
    // Taken anew for each row, so a change is reported under the row that made it.
    const auto before = SnapshotOf(work_.path());
    // Runs as nobody where root would read any file.
    const ProcessResult r = Lomre(c.args, c.needs == Needs::RootOnLinux
                                              ? std::optional<unsigned>(testing_support::kNobody)
                                              : std::nullopt);
    // These checks are not fatal: the remaining rows still run, and the unmount after the loop is
    // still reached.
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    auto after = SnapshotOf(work_.path());
    // A folder's time changes with a temporary file made and removed in it.
    for (const char* folder : {"", "open", "small"}) {
      // "open" and "small" exist only in runs as root, and at() throws for a missing key. A folder
      // present on one side only is left alone, so the comparison below reports it.
      if (before.count(folder) != 0 && after.count(folder) != 0) {
        after.at(folder).mtimeNs = before.at(folder).mtimeNs;
      }
    }
    EXPECT_EQ(after, before);
    // The snapshots cover only work_, so temporary files left behind need this check of their own.
    EXPECT_TRUE(testing_support::ListFolder(tmp_.path()).empty());
  }
  // A mounted folder cannot be removed, so the disk goes before the fixture's folders are
  // destroyed.
  if (haveSmallDisk) {
    EXPECT_TRUE(testing_support::UnmountSmallDisk(work_ / "small"));
  }
}

// The help names every mode, option and password source, the exit codes,
// the environment and the manual; the usage text stays as it was.
TEST_F(FailureLinesTest, HelpSaysEverything) {
  const ProcessResult r = Lomre({"-help"});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  for (const char* word : {"-encrypt",      "-decrypt",        "-test",       "-list",
                           "-password=",    "-password_from=", "env:NAME",    "file:PATH",
                           "fd:N",          "stdin",           "tty",         "-files=",
                           "-to_file=",     "-file=",          "-to_folder=", "-version",
                           "Exit codes:",   "  0  ",           "  1  ",       "  2  ",
                           "  3  ",         "  4  ",           "  5  ",       "LOMRE_THREADS",
                           "LOMRE_INFLATE", "LOMRE_PROGRESS",  "man lomre"}) {
    // Searches for plain substrings. The "=" keeps "-file=" from being satisfied by "-files=", and
    // the blanks around a digit keep it from matching inside a longer number.
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  // Every line ends in CR LF, like every other message, and fits 80 columns.
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find("\r\n", start);
    // Has to be fatal: with npos, end + 2 would wrap round to 1 and the loop would never finish.
    ASSERT_NE(end, std::string::npos) << r.out.substr(start);
    EXPECT_LE(end - start, 80U) << r.out.substr(start, end - start);
    // Finds a bare LF inside the stretch up to the next CR LF, which the search above would pass
    // over.
    EXPECT_EQ(r.out.substr(start, end - start).find('\n'), std::string::npos);
    start = end + 2;
  }
  // A word that merely contains "help" is an illegal parameter, not a request for help.
  EXPECT_EQ(Lomre({"-nohelp"}).out, "Illegal parameter:-nohelp\r\n\r\n" + batch_texts::kUsage);
}

}  // namespace
