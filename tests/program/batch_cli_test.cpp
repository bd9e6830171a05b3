// The console build's command line, run as a real process: exact bytes on
// standard output and the exit code for every way the options can go wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "batch_texts.h"
#include "platform/file_system.h"
#include "platform_skips.h"
#include "system_values.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using batch_texts::kNoMode;
using batch_texts::kNoPassword;
using batch_texts::kUsage;

std::string Illegal(const std::string& key) {
  return "Illegal parameter:" + key + "\r\n\r\n" + kUsage;
}

// Runs lomre in a scratch folder that holds a.txt, b.txt and a folder dir,
// with a private temporary folder.
class BatchCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha\n");
    WriteFile(work_ / "b.txt", "beta\n");
    ASSERT_EQ(testing_support::MakeFolder(work_ / "dir", 0755), 0);
  }

  ProcessResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BuiltProgram("lomre")};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.workingDir = work_.path();
    options.extraEnv = {"TMPDIR=" + tmp_.path()};
    return RunProcess(argv, options);
  }

  TempDir work_;
  TempDir tmp_;
};

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  int exitCode;
};

TEST_F(BatchCliTest, OptionChecksTable) {
  const std::vector<CliCase> cases = {
      {"no arguments", {}, kNoMode, 1},
      {"only empty arguments are skipped", {"", ""}, kNoMode, 1},
      {"password without mode", {"-password=x", "-files=a.txt"}, kNoMode, 1},
      {"encrypt without password", {"-encrypt"}, kNoPassword, 1},
      {"decrypt without password", {"-decrypt", "-file=a.txt"}, kNoPassword, 1},
      {"keys in any case", {"-ENCRYPT", "-Files=a.txt"}, kNoPassword, 1},
      {"two = after the key empty the password", {"-encrypt", "-password==x"}, kNoPassword, 1},
      {"value option without a value counts as empty", {"-decrypt", "-password"}, kNoPassword, 1},
      {"value option with nothing after =", {"-encrypt", "-password="}, kNoPassword, 1},
      {"unknown option", {"-encrypt", "-password=x", "-bogus=1"}, Illegal("-bogus"), 4},
      {"unknown option before other checks",
       {"-encrypt", "-files=missing.txt", "-Verbose=yes"},
       Illegal("-Verbose"),
       4},
      {"unknown option ends the loop at once", {"-x", "-encrypt"}, Illegal("-x"), 4},
      {"argument starting with =", {"=x"}, Illegal(""), 4},
      {"argument that is only =", {"="}, Illegal(""), 4},
      {"option without its dash", {"encrypt"}, Illegal("encrypt"), 4},
      {"missing file to encrypt",
       {"-encrypt", "-password=x", "-files=missing.txt"},
       "Wrong parameter: -files=missing.txt\r\nFile does not exist.\r\n",
       5},
      {"second piece of the list missing",
       {"-encrypt", "-password=x", "-files=a.txt;nope.txt;gone.txt"},
       "Wrong parameter: -files=nope.txt\r\nFile does not exist.\r\n",
       5},
      {"empty piece in the list",
       {"-encrypt", "-password=x", "-files=a.txt;;b.txt"},
       "Wrong parameter: -files=\r\nFile does not exist.\r\n",
       5},
      {"folder in the list",
       {"-encrypt", "-password=x", "-files=dir"},
       "Wrong parameter: -files=dir\r\nFile does not exist.\r\n",
       5},
      {"decrypt without -file",
       {"-decrypt", "-password=x"},
       "Wrong parameter: -file=\r\nFile does not exist.",
       5},
      {"decrypt a folder",
       {"-decrypt", "-password=x", "-file=dir"},
       "Wrong parameter: -file=dir\r\nFile does not exist.",
       5},
      {"value keeps its case, quotes removed, cut at =",
       {"-DECRYPT", "-PASSWORD=x", "-FILE=\"No\"Such=more"},
       "Wrong parameter: -file=NoSuch\r\nFile does not exist.",
       5},
      {"last mode wins",
       {"-encrypt", "-decrypt", "-password=x", "-file=gone"},
       "Wrong parameter: -file=gone\r\nFile does not exist.",
       5},
      {"last mode wins the other way",
       {"-decrypt", "-encrypt", "-password=x", "-files=gone"},
       "Wrong parameter: -files=gone\r\nFile does not exist.\r\n",
       5},
      {"last value wins",
       {"-decrypt", "-password=x", "-file=a.txt", "-file=gone"},
       "Wrong parameter: -file=gone\r\nFile does not exist.",
       5},
      {"options of the other mode are ignored",
       {"-decrypt", "-password=x", "-files=a.txt", "-to_file=x", "-file=gone"},
       "Wrong parameter: -file=gone\r\nFile does not exist.",
       5},
      {"-encrypt takes no value", {"-encrypt=whatever", "-password="}, kNoPassword, 1},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  // Nothing was written anywhere by any of these runs.
  EXPECT_EQ(ListFolder(work_.path()), (std::vector<std::string>{"a.txt", "b.txt", "dir"}));
  EXPECT_TRUE(ListFolder(tmp_.path()).empty());
}

TEST_F(BatchCliTest, HostileArgumentsNeverCrash) {
  const testing_support::CommandLineRoom room = testing_support::RoomOnACommandLine();
  const std::string longKey = "-" + std::string(room.longArgument, 'k');
  const std::string invalidUtf8 = "-\xFF\xFE\xC3";
  // Each byte that is no UTF-8 reaches the program as U+FFFD where the
  // command line is passed as UTF-16.
  const std::string invalidUtf8AsPassed =
      room.asUtf16 ? "-\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" : invalidUtf8;
  std::vector<std::string> many(room.manyArguments, "-encrypt");
  const std::string longFile(room.longFileName, 'f');
  many.emplace_back("-password=");

  struct Hostile {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int exitCode;
  };
  const std::vector<Hostile> cases = {
      {"very long key", {longKey}, Illegal(longKey), 4},
      {"invalid UTF-8 key is echoed as typed", {invalidUtf8}, Illegal(invalidUtf8AsPassed), 4},
      {"only =", {"=", "=="}, Illegal(""), 4},
      {"thousands of arguments", many, kNoPassword, 1},
      {"very long missing file",
       {"-decrypt", "-password=x", "-file=" + longFile},
       "Wrong parameter: -file=" + longFile + "\r\nFile does not exist.",
       5},
      {"control characters in a value",
       {"-decrypt", "-password=x", std::string("-file=a\nb\tc")},
       std::string("Wrong parameter: -file=a\nb\tc\r\nFile does not exist."),
       5},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.signal, 0) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    // Compared without printing: some of these outputs are very long.
    EXPECT_TRUE(r.out == c.out) << c.name << ": got " << r.out.size() << " bytes";
  }
}

// A failure that the job leaves to its caller ends the run with its
// description on standard error and exit code 1: here a source file that
// fails while it is read. (A full disk while extracting is another; see
// LomreTest.FullDiskLosesNothing.)
TEST_F(BatchCliTest, UnhandledFailureGoesToStandardErrorWithExitCodeOne) {
  LOMRE_SKIP_ON_WINDOWS("/proc/self/mem");
  // A source that fails while it is read: the kernel refuses reads at the
  // start of a process's own memory.
  ProcessOptions options;
  options.workingDir = work_.path();
  options.extraEnv = {"TMPDIR=" + tmp_.path()};
  const ProcessResult r =
      testing_support::RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=x",
                                   "-files=/proc/self/mem", "-to_file=out.orvlomre"},
                                  options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Cannot read file /proc/self/mem", 0), 0U) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - 2), "\r\n");
  EXPECT_FALSE(platform::PathExists(work_ / "out.orvlomre"));
  EXPECT_TRUE(ListFolder(tmp_.path()).empty());
  EXPECT_EQ(ListFolder(work_.path()), (std::vector<std::string>{"a.txt", "b.txt", "dir"}));
}

// A full disk while the container is written is the job failing: exit code
// 2, nothing on standard output, the cause on standard error, nothing left.
TEST_F(BatchCliTest, FullDiskIsAFailedJob) {
  LOMRE_SKIP_ON_WINDOWS("prlimit");
  if (!testing_support::HaveProgram("prlimit")) {
    GTEST_SKIP() << "prlimit (util-linux) is not installed";
  }
  WriteFile(work_ / "big.bin", testing_support::RandomBytes(2 << 20));
  ProcessOptions options;
  options.workingDir = work_.path();
  options.extraEnv = {"TMPDIR=" + tmp_.path()};
  const ProcessResult r = testing_support::RunShell(
      "trap '' XFSZ; exec prlimit --fsize=1048576 '" + BuiltProgram("lomre") +
          "' -encrypt -password=x -files=big.bin -to_file=out.orvlomre",
      options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lomre: cannot write out.orvlomre: File too large\r\n");
  EXPECT_FALSE(platform::PathExists(work_ / "out.orvlomre"));
  EXPECT_TRUE(ListFolder(tmp_.path()).empty());
}

// A job that fails reports by its exit code and one line on standard error;
// standard output stays empty.
TEST_F(BatchCliTest, FailedJobsSayWhyOnStandardErrorOnly) {
  struct FailedCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int exitCode;
  };
  const std::vector<FailedCase> cases = {
      {"container folder missing",
       {"-encrypt", "-password=x", "-files=a.txt", "-to_file=no/c"},
       "lomre: cannot write no/c: No such file or directory\r\n",
       2},
      {"same file twice",
       {"-encrypt", "-password=x", "-files=a.txt;a.txt", "-to_file=c"},
       "lomre: cannot seal a.txt: it is listed twice\r\n",
       2},
      {"not a container",
       {"-decrypt", "-password=x", "-file=a.txt", "-to_folder=out"},
       "lomre: cannot open a.txt: wrong password or damaged container\r\n",
       2},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  EXPECT_TRUE(ListFolder(tmp_.path()).empty());
}

}  // namespace
