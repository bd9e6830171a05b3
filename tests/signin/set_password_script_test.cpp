// The installer script's check value is the one the gate accepts, and the
// script leaves the rest of the settings file alone.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "gate_fakes.h"
#include "scoped_env.h"
#include "signin/password_gate.h"
#include "signin/settings_file.h"
#include "signin/settings_location.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kScript = std::string(LOMRE_SOURCE_DIR) + "/scripts/set-password.sh";

using signin_testing::OneAttempt;

std::string Gate(const std::string& settings, const std::string& typed) {
  OneAttempt dialog(typed);
  testing_support::FakePrompts prompts;
  return signin::RunPasswordGate(dialog, prompts, settings);
}

TEST(SetPasswordScriptTest, GateAcceptsWhatTheScriptInstalled) {
  for (const std::string password : {"Passord1",
                                     "blå"
                                     "bær \xE2\x82\xAC 5",
                                     " mellomrom "}) {
    TempDir dir;
    testing_support::ProcessOptions options;
    options.input = password + "\n";
    const auto result = RunProcess({kScript, dir / "lomre-gui"}, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find(password), std::string::npos) << "the password was echoed";
    EXPECT_EQ(Gate(dir / "lomre-gui.ini", password), password);
    EXPECT_EQ(Gate(dir / "lomre-gui.ini", password + "x"), "");
  }
}

// A CR before the line feed is no part of the password (a file or pipe
// written on Windows), as lomre -password_from reads it; a CR with no line
// feed after it is kept, there too.
TEST(SetPasswordScriptTest, CrBeforeTheLineFeedIsNoPartOfThePassword) {
  struct Case {
    std::string input;
    std::string password;  // what the gate must accept
    std::string refused;   // what it must not
  };
  const Case cases[] = {
      {"pw\r\n", "pw", "pw\r"},
      {"Passord1\r\nsecond line\r\n", "Passord1", "Passord1\r"},
      {"blå\r\n", "blå", "blå\r"},
      {"pw\r", "pw\r", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    testing_support::ProcessOptions options;
    options.input = c.input;
    const auto result = RunProcess({kScript, "--file", dir / "s.ini"}, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Gate(dir / "s.ini", c.password), c.password);
    EXPECT_EQ(Gate(dir / "s.ini", c.refused), "");
  }
}

TEST(SetPasswordScriptTest, ReplacesOnlyTheHashLine) {
  TempDir dir;
  WriteFile(dir / "tool.ini",
            "; kept\n[Placement]\nTop=4\n[password]\nHASH=gammel\nannet=1\n[LastUsedPaths]\nA=b\n");
  testing_support::ProcessOptions options;
  options.input = "Passord1\n";
  ASSERT_EQ(RunProcess({kScript, dir / "tool.exe"}, options).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "tool.ini"),
            "; kept\n[Placement]\nTop=4\n[password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\nannet=1\n"
            "[LastUsedPaths]\nA=b\n");

  ASSERT_EQ(RunProcess({kScript, "--no-check", dir / "tool.exe"}).exitCode, 0);
  EXPECT_EQ(signin::SettingsFile(dir / "tool.ini").ReadString("Password", "hash", ""), "na");
  EXPECT_EQ(Gate(dir / "tool.ini", "hva som helst"), "hva som helst");
}

TEST(SetPasswordScriptTest, RefusesPasswordsItCannotHashAsTheGateDoes) {
  TempDir dir;
  for (const std::string input : {"\n", "\xC4\x89\n"}) {  // empty; a letter outside Windows-1252
    testing_support::ProcessOptions options;
    options.input = input;
    const auto result = RunProcess({kScript, dir / "lomre-gui"}, options);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::string>{});
  }
}

// Without a path the script writes where the installed program looks: the
// first system folder as root, else the user's own file, owner-only.
TEST(SetPasswordScriptTest, WritesTheSystemFileAsRootAndTheUsersFileOtherwise) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to run the script as root and as an unprivileged user";
  }
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the unprivileged user makes its home here
  const std::string script = testing_support::CopyEveryoneCanRun(kScript, dir.path());
  const std::string program = dir / "bin/lomre-gui";
  testing_support::ProcessOptions options;
  options.input = "Passord1\n";
  // Without the package's group the system file is every user's to read.
  options.extraEnv = {"XDG_CONFIG_DIRS=" + (dir / "xdg") + ":/etc/xdg", "HOME=" + (dir / "home"),
                      "XDG_CONFIG_HOME=", "LOMRE_SYSTEM_GROUP=no-such-group-of-lomre"};
  const auto asRoot = RunProcess({script}, options);
  ASSERT_EQ(asRoot.exitCode, 0) << asRoot.err;
  const std::string systemFile = dir / "xdg/orv-lomre/lomre-gui.ini";
  EXPECT_EQ(ReadFile(systemFile), "[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n");
  struct stat info {};
  ASSERT_EQ(stat(systemFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644U);

  // With it (here the group "daemon", which every Debian system has), only
  // root and the group's members read it, however an older copy was made.
  const group* daemon = getgrnam("daemon");
  ASSERT_NE(daemon, nullptr);
  const gid_t daemonGid = daemon->gr_gid;
  testing_support::ProcessOptions grouped = options;
  grouped.extraEnv.back() = "LOMRE_SYSTEM_GROUP=daemon";
  const auto withGroup = RunProcess({script}, grouped);
  ASSERT_EQ(withGroup.exitCode, 0) << withGroup.err;
  ASSERT_EQ(stat(systemFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640U);
  EXPECT_EQ(info.st_uid, 0U);
  EXPECT_EQ(info.st_gid, daemonGid);
  EXPECT_EQ(ReadFile(systemFile), "[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n");

  options.uid = testing_support::kNobody;
  options.input = "Annet1\n";
  const auto asUser = RunProcess({script}, options);
  ASSERT_EQ(asUser.exitCode, 0) << asUser.err;
  const std::string userFile = dir / "home/.config/orv-lomre/lomre-gui.ini";
  ASSERT_EQ(stat(userFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  ASSERT_EQ(stat((dir / "home/.config/orv-lomre").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700U);

  // The system file comes first; without a hash there, the user's counts.
  testing_support::SetEnvVar("XDG_CONFIG_DIRS", (dir / "xdg").c_str());
  testing_support::SetEnvVar("XDG_CONFIG_HOME", (dir / "home/.config").c_str());
  OneAttempt first("Passord1");
  testing_support::FakePrompts prompts;
  EXPECT_EQ(signin::RunPasswordGate(first, prompts, signin::LocateSettings(program)), "Passord1");
  WriteFile(systemFile, "[Password]\n");
  OneAttempt second("Annet1");
  EXPECT_EQ(signin::RunPasswordGate(second, prompts, signin::LocateSettings(program)), "Annet1");
  testing_support::SetEnvVar("XDG_CONFIG_DIRS", std::nullopt);
  testing_support::SetEnvVar("XDG_CONFIG_HOME", std::nullopt);
}

TEST(SetPasswordScriptTest, FileOptionKeepsTheModeAndEveryOtherLine) {
  TempDir dir;
  const std::string settings = dir / "portable.ini";
  WriteFile(settings, "[Placement]\r\nTop=4\r\n");
  ASSERT_EQ(chmod(settings.c_str(), 0640), 0);
  const auto result = RunProcess({kScript, "--no-check", "--file", settings});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(settings), "[Placement]\r\nTop=4\r\n[Password]\nhash=na\n");
  struct stat info {};
  ASSERT_EQ(stat(settings.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640U);

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--file"}, {"--file", settings, dir / "lomre-gui"}, {"--bogus"}}) {
    std::vector<std::string> argv{kScript};
    argv.insert(argv.end(), wrong.begin(), wrong.end());
    const auto refused = RunProcess(argv);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("usage: set-password.sh"), std::string::npos) << refused.err;
  }
}

}  // namespace
