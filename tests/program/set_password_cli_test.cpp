// lomre-set-password as a process: the check value it writes is the one the
// gate accepts, it finds the file the window beside it uses, it keeps the
// rest of a settings file, and a run that fails leaves the file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_prompts.h"
#include "folder_snapshot.h"
#include "signin/gate_fakes.h"
#include "signin/password_gate.h"
#include "signin/settings_file.h"
#include "signin/settings_location.h"
#include "test_support.h"

namespace {

using testing_support::BuiltProgram;
using testing_support::CopyEveryoneCanRun;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

ProcessResult SetPassword(const std::vector<std::string>& args, const std::string& input,
                          const std::string& program = BuiltProgram("lomre-set-password"),
                          const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.input = input;
  options.extraEnv = env;
  return RunProcess(argv, options);
}

std::string Gate(const std::string& settings, const std::string& typed) {
  signin_testing::OneAttempt dialog(typed);
  testing_support::FakePrompts prompts;
  return signin::RunPasswordGate(dialog, prompts, settings);
}

std::string StoredHash(const std::string& settings) {
  return signin::SettingsFile(settings).ReadString(signin::kPasswordSection, signin::kHashKey, "");
}

// The check value is the Base64 text of the MD5 digest of the Windows-1252
// bytes (as `iconv -t WINDOWS-1252 | openssl dgst -md5 -binary | base64`
// gives it); a CR before the line feed is no part of the password, and only
// the first line counts.
TEST(SetPasswordCliTest, WritesTheCheckTheGateAccepts) {
  struct Case {
    std::string input;
    std::string password;
    std::string hash;
  };
  const Case cases[] = {
      {"Passord1\n", "Passord1", "aOqlBJQfNXUCiKGUeBeF5w=="},
      {"Passord1\r\nandre linje\r\n", "Passord1", "aOqlBJQfNXUCiKGUeBeF5w=="},
      {"Passord1", "Passord1", "aOqlBJQfNXUCiKGUeBeF5w=="},
      {"blåbær €5\n", "blåbær €5", "AH7mz4tfIZC13gYLLnTgeA=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    const ProcessResult result = SetPassword({"--file", dir / "s.ini"}, c.input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find(c.password), std::string::npos) << "the password was shown";
    EXPECT_EQ(StoredHash(dir / "s.ini"), c.hash);
    EXPECT_EQ(Gate(dir / "s.ini", c.password), c.password);
    EXPECT_EQ(Gate(dir / "s.ini", c.password + "x"), "");
  }
}

// Only the hash key changes; every other line stays, in its place.
TEST(SetPasswordCliTest, KeepsTheRestOfTheFile) {
  TempDir dir;
  const std::string before =
      "[Placement]\r\nTop=40\r\n[Password]\r\n; kommentar\r\nHASH=gammel\r\n[LastUsedPaths]\r\n"
      "FileToEncrypt=C:\\Data\\rapport.pdf\r\n";
  WriteFile(dir / "s.ini", before);
  const ProcessResult result = SetPassword({"--file=" + (dir / "s.ini")}, "Passord1\n");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(
      ReadFile(dir / "s.ini"),
      "[Placement]\r\nTop=40\r\n[Password]\r\n; kommentar\r\nhash=aOqlBJQfNXUCiKGUeBeF5w==\r\n"
      "[LastUsedPaths]\r\nFileToEncrypt=C:\\Data\\rapport.pdf\r\n");
}

TEST(SetPasswordCliTest, NoCheckLetsAnyPasswordIn) {
  TempDir dir;
  const ProcessResult result = SetPassword({"--no-check", "--file", dir / "s.ini"}, "");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(StoredHash(dir / "s.ini"), signin::kNoCheckValue);
  EXPECT_EQ(Gate(dir / "s.ini", "hva som helst"), "hva som helst");
}

// With no file named, the tool writes the file of the window beside it:
// the one next to the window when there is one, else the user's own.
TEST(SetPasswordCliTest, WritesTheFileOfTheWindowBesideIt) {
  TempDir dir;
  const std::string program = CopyEveryoneCanRun(BuiltProgram("lomre-set-password"), dir.path());
  const std::vector<std::string> env{"APPDATA=" + (dir / "appdata"),
                                     "XDG_CONFIG_HOME=" + (dir / "appdata"), "HOME=" + dir.path()};
  const std::string users = dir / "appdata/orv-lomre/lomre-gui.ini";

  ProcessResult result = SetPassword({}, "Passord1\n", program, env);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(StoredHash(users), "aOqlBJQfNXUCiKGUeBeF5w==");
  EXPECT_NE(result.err.find("lomre-gui.ini"), std::string::npos) << result.err;

  WriteFile(dir / "lomre-gui.ini", "[Placement]\nTop=3\n");
  result = SetPassword({}, "Annet2\n", program, env);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Gate(dir / "lomre-gui.ini", "Annet2"), "Annet2");
  EXPECT_EQ(StoredHash(users), "aOqlBJQfNXUCiKGUeBeF5w==") << "the user's file changed too";

  // A program named on the command line: the file beside it.
  result = SetPassword({dir / "andre/verktøy.exe"}, "Tredje3\n");
  ASSERT_NE(result.exitCode, 0) << "wrote into a folder that is not there";
  testing_support::MakeFolder(dir / "andre");
  result = SetPassword({dir / "andre/verktøy.exe"}, "Tredje3\n");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Gate(dir / "andre/verktøy.ini", "Tredje3"), "Tredje3");
}

// Every refused run says why, exits with 1 and leaves the folder as it was.
TEST(SetPasswordCliTest, RefusedRunsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  };
  const Case cases[] = {
      {{}, "", "empty password"},
      {{}, "\r\n", "empty password"},
      {{}, "\xE4\xB8\xAD\xE6\x96\x87\n", "Windows-1252"},
      {{"--bad"}, "Passord1\n", "usage"},
      {{"--file"}, "Passord1\n", "usage"},
      {{"a.exe", "b.exe"}, "Passord1\n", "usage"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "s.ini", "[Password]\nhash=gammel\n");
    std::vector<std::string> args = c.args;
    if (args.empty()) {
      args = {"--file", dir / "s.ini"};
    } else if (args.size() == 1 && args[0] != "--file") {
      args.insert(args.begin(), {"--file", dir / "s.ini"});
    }
    SCOPED_TRACE(c.input + " " + c.says);
    const testing_support::FolderSnapshot before = SnapshotOf(dir.path());
    const ProcessResult result = SetPassword(args, c.input);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(SnapshotOf(dir.path()), before);
  }
}

}  // namespace
