// Where the settings live, with temporary HOME, XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS: the file beside the program first, else the user's file
// for the window and the system files, then the user's, for the password
// check. The gate runs with the real cipher component.
#include "signin/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "gate_fakes.h"
#include "scoped_env.h"
#include "signin/password_gate.h"
#include "test_support.h"

namespace {

using signin::SettingsFile;
using signin::SettingsLocation;
using signin_testing::OneAttempt;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

// MD5 of "Passord1" in Windows-1252, as Base64.
const std::string kHash = "aOqlBJQfNXUCiKGUeBeF5w==";

// Tries the look-up of settings files, the password gate and saving on a made-up home and
// configuration tree under one scratch root, with the environment variables pointing into it. A
// test lays out its files and variables first, because LocateSettings works from both, and then
// passes the result on: the window file and its kind to SettingsFile, or the whole location to
// RunPasswordGate. The table tests reuse the root and empty it before each case. Results are
// checked as paths, gate answers, recorded messages, and the files and modes left on disk.
class SettingsLocationTest : public ::testing::Test {
 public:
  // The helpers and fields are public because the cases' lambdas reach them through a
  // SettingsLocationTest reference, which protected access would not allow from a test's own
  // class. Parents are made as needed, and a folder that exists is left as it is.
  void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }
  // Empties the scratch root between cases.
  void Clear() {
    // The root itself stays, since the path fields and the environment keep naming it. remove_all
    // takes away a symbolic link and not what it points to.
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
      std::filesystem::remove_all(entry.path());
    }
  }
  // The settings file inside a configuration folder.
  static std::string In(const std::string& folder) { return folder + "/orv-lomre/lomre-gui.ini"; }
  void Put(const std::string& path, const std::string& content) {
    // The folder is everything before the last slash, so path must contain one. Without it rfind
    // gives npos and the file's own name would be made a folder.
    MakeFolder(path.substr(0, path.rfind('/')));
    WriteFile(path, content);
  }

  // The order of these fields matters: they are initialized from top to bottom, the paths are
  // built from root, and the variables from the paths. They are destroyed in reverse, so the
  // variables go before the root.
  TempDir root;
  // Just a path: no test creates the program, since the look-up needs its name and folder and not
  // the file.
  const std::string program = root / "bin/lomre-gui";
  const std::string beside = root / "bin/lomre-gui.ini";
  const std::string home = root / "home";
  const std::string configHome = root / "config-home";
  const std::string system1 = root / "xdg1";
  const std::string system2 = root / "xdg2";
  ScopedEnv homeEnv{"HOME", home};
  ScopedEnv configHomeEnv{"XDG_CONFIG_HOME", configHome};
  ScopedEnv configDirsEnv{"XDG_CONFIG_DIRS", system1 + ":" + system2};
};

// Only the look-up runs here. The paths in hashFiles are places to try in order, not files known
// to exist: the second case creates nothing and still expects three.
TEST_F(SettingsLocationTest, FilesThatAreLookedAt) {
  struct Case {
    const char* name;
    // Null when the case needs no files, so it has to be tested before the call; calling an empty
    // std::function throws.
    std::function<void(SettingsLocationTest&)> arrange;
    // No value unsets the variable, while "" sets it to empty. The cases expect the same fallback
    // for both.
    std::optional<std::string> configHomeValue;
    std::optional<std::string> configDirsValue;
    std::string windowFile;
    SettingsFile::Kind kind;
    std::vector<std::string> hashFiles;
  };
  const auto installed = SettingsFile::Kind::Installed;
  // In the case with relative paths, "rel:" + system2 + "::" splits into rel, system2 and empty
  // pieces, and system2 alone is absolute, so it is the one system folder left. A portable file is
  // both the window file and the single place to look for a hash, even though the user's file
  // exists in that case.
  const std::vector<Case> cases = {
      {"a plain file beside the program wins",
       [](SettingsLocationTest& t) {
         t.Put(t.beside, "[Password]\nhash=na\n");
         t.Put(In(t.configHome), "[Password]\nhash=na\n");
       },
       configHome,
       system1,
       beside,
       SettingsFile::Kind::Portable,
       {beside}},
      {"installed: system folders in order, then the user's file",
       nullptr,
       configHome,
       system1 + ":" + system2,
       In(configHome),
       installed,
       {In(system1), In(system2), In(configHome)}},
      {"unset variables: ~/.config and /etc/xdg",
       nullptr,
       std::nullopt,
       std::nullopt,
       In(home + "/.config"),
       installed,
       {In("/etc/xdg"), In(home + "/.config")}},
      {"empty variables count as unset",
       nullptr,
       "",
       "",
       In(home + "/.config"),
       installed,
       {In("/etc/xdg"), In(home + "/.config")}},
      {"relative paths in the variables are ignored",
       nullptr,
       "rel/config",
       "rel:" + system2 + "::",
       In(home + "/.config"),
       installed,
       {In(system2), In(home + "/.config")}},
      {"a link beside the program counts as none",
       [](SettingsLocationTest& t) {
         // The target is a good settings file, so being a link is the one thing that can make the
         // look-up pass it over.
         t.Put(t.root / "real.ini", "[Password]\nhash=na\n");
         t.MakeFolder(t.root / "bin");
         ASSERT_EQ(symlink((t.root / "real.ini").c_str(), t.beside.c_str()), 0);
       },
       configHome,
       system1,
       In(configHome),
       installed,
       {In(system1), In(configHome)}},
      {"a folder beside the program counts as none",
       [](SettingsLocationTest& t) { t.MakeFolder(t.beside); },
       configHome,
       system1,
       In(configHome),
       installed,
       {In(system1), In(configHome)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the first case's file beside the program would stay and make the later cases
    // portable.
    Clear();
    // These lay the case's values over the fixture's for one round of the loop, so LocateSettings
    // must be called before they go out of scope.
    ScopedEnv configHomeValue("XDG_CONFIG_HOME", c.configHomeValue);
    ScopedEnv configDirsValue("XDG_CONFIG_DIRS", c.configDirsValue);
    if (c.arrange) {
      c.arrange(*this);
    }
    const SettingsLocation location = signin::LocateSettings(program);
    EXPECT_EQ(location.windowFile, c.windowFile);
    EXPECT_EQ(location.windowFileKind, c.kind);
    EXPECT_EQ(location.hashFiles, c.hashFiles);
  }
}

TEST_F(SettingsLocationTest, GateReadsTheFirstFileThatHoldsAHash) {
  struct Case {
    const char* name;
    std::function<void(SettingsLocationTest&)> arrange;
    // An empty text means the gate refused.
    std::string accepted;  // what the gate gives for "Passord1"
    std::vector<std::string> messages;
  };
  const std::string besideBroken = signin::kSettingsBrokenMessage;
  // An installed program names the command that sets the check value.
  const std::string broken = besideBroken + "\n\r" + signin::kSetPasswordHint;
  const std::string wrong = signin::kWrongPasswordMessage;
  // The search stops at the first file with a hash that is not empty, right or wrong. In the
  // second case "wrong-hash" decides, although the user's "na" would have let the password in; in
  // the third, "hash=" counts as none and the search goes on. A file beside the program ends the
  // search even when it has no hash, and its message then lacks the hint about the command.
  const std::vector<Case> cases = {
      {"hash from the system file",
       [](SettingsLocationTest& t) { t.Put(In(t.system2), "[Password]\nhash=" + kHash + "\n"); },
       "Passord1",
       {}},
      {"the first system file that holds one decides",
       [](SettingsLocationTest& t) {
         t.Put(In(t.system1), "[Password]\nhash=wrong-hash\n");
         t.Put(In(t.configHome), "[Password]\nhash=na\n");
       },
       "",
       {wrong}},
      {"hash from the user's file when the system file has none",
       [](SettingsLocationTest& t) {
         t.Put(In(t.system1), "[Placement]\nTop=5\n[Password]\nhash=\n");
         t.Put(In(t.configHome), "[Password]\nhash=" + kHash + "\n");
       },
       "Passord1",
       {}},
      {"no hash anywhere", [](SettingsLocationTest&) {}, "", {broken}},
      {"a system file that is a link counts as none",
       [](SettingsLocationTest& t) {
         // "na" would let the typed password in, so a link that was followed would show as an
         // accepted password.
         t.Put(t.root / "elsewhere.ini", "[Password]\nhash=na\n");
         t.MakeFolder(t.system1 + "/orv-lomre");
         ASSERT_EQ(symlink((t.root / "elsewhere.ini").c_str(), In(t.system1).c_str()), 0);
       },
       "",
       {broken}},
      {"a user file that is a folder counts as none",
       [](SettingsLocationTest& t) { t.MakeFolder(In(t.configHome)); },
       "",
       {broken}},
      {"the file beside the program keeps everything to itself",
       [](SettingsLocationTest& t) {
         t.Put(t.beside, "[Placement]\nTop=1\n");
         t.Put(In(t.system1), "[Password]\nhash=na\n");
       },
       "",
       {besideBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    // Called without a test for null, so a case with nothing to lay out still needs an empty
    // lambda.
    c.arrange(*this);
    OneAttempt dialog("Passord1");
    testing_support::FakePrompts prompts;
    EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, signin::LocateSettings(program)),
              c.accepted);
    // The whole list is compared, so a message too many fails as well. That is why each case has
    // its own prompts.
    EXPECT_EQ(prompts.Lines(), c.messages);
  }
}

// The user's file is made on the first save, owner-only with its folder, and
// the hash that the program never writes stays where it was.
TEST_F(SettingsLocationTest, UserFileIsMadeOwnerOnlyAndReadBack) {
  Put(In(system1), "[Password]\nhash=na\n");
  const SettingsLocation location = signin::LocateSettings(program);
  {
    SettingsFile settings(location.windowFile, location.windowFileKind);
    settings.WriteInteger(signin::kPlacementSection, "Top", 35);
    settings.WriteString(signin::kLastUsedPathsSection, "FileToEncrypt", "/home/kari/Søknad");
    // Neither the configuration folder nor orv-lomre in it exists yet, so this one Save has to
    // make both before the file.
    settings.Save();
  }
  struct stat info {};
  ASSERT_EQ(stat(In(configHome).c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  ASSERT_EQ(stat((configHome + "/orv-lomre").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700U);
  ASSERT_EQ(stat(configHome.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700U) << "a missing config folder is made owner-only too";
  EXPECT_EQ(ReadFile(In(system1)), "[Password]\nhash=na\n");

  // Looking up again checks that the file is found where it was saved, now that it exists.
  const SettingsFile reread(signin::LocateSettings(program).windowFile, location.windowFileKind);
  EXPECT_EQ(reread.ReadInteger(signin::kPlacementSection, "Top", 0), 35);
  EXPECT_EQ(reread.ReadString(signin::kLastUsedPathsSection, "FileToEncrypt", ""),
            "/home/kari/Søknad");
}

// A link at the user's file is never followed: it reads as missing and saving
// puts the file in its place, leaving what it pointed to alone.
TEST_F(SettingsLocationTest, LinkAtTheUserFileIsReplacedNeverFollowed) {
  Put(root / "target.ini", "[Placement]\nTop=9\n");
  MakeFolder(configHome + "/orv-lomre");
  ASSERT_EQ(symlink((root / "target.ini").c_str(), In(configHome).c_str()), 0);
  const SettingsLocation location = signin::LocateSettings(program);
  // The kind matters: a SettingsFile opened with the path alone saves through a link and leaves
  // the link in place.
  SettingsFile settings(location.windowFile, location.windowFileKind);
  // The target holds 9, so -1 shows that the link was not read through.
  EXPECT_EQ(settings.ReadInteger(signin::kPlacementSection, "Top", -1), -1);
  settings.WriteInteger(signin::kPlacementSection, "Top", 4);
  settings.Save();
  struct stat info {};
  // lstat looks at the entry itself. stat would follow a link that was still there and report a
  // regular file all the same.
  ASSERT_EQ(lstat(In(configHome).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadFile(root / "target.ini"), "[Placement]\nTop=9\n");
  EXPECT_EQ(ReadFile(In(configHome)), "[Placement]\nTop=4\n");
}

// This process's resident size in KiB (a forked child starts with as much).
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      // "VmRSS:" is six characters long. stol skips the blanks after it and stops at the unit, so
      // "VmRSS:   5120 kB" gives 5120.
      return std::stol(line.substr(6));
    }
  }
  // Where that file or line is missing, the growth worked out later is the child's whole peak,
  // which makes the limit harder to meet, not easier.
  return 0;
}

// A FIFO or a 1 GiB sparse file where a settings file is looked for neither
// holds the window up nor fills its memory: the look-up and the gate end at
// once, a huge file is broken (the gate says so, a save never writes over
// it), and nothing grows by more than a few MiB. Each case runs in a child
// with an alarm, so that a wait fails the case instead of holding the suite.
TEST_F(SettingsLocationTest, FifoOrHugeFileNeitherWaitsNorFillsMemory) {
  // Opening a FIFO to read normally waits for a writer, and none comes here.
  const auto fifo = [](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  };
  const auto huge = [](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "[Password]\nhash=na\n");
    // The file is extended to 1073741824 bytes that read as zeros. It still begins with a valid
    // "hash=na", so code that read just the start would let the password in, and the case would
    // fail.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
  };
  struct Case {
    const char* name;
    std::function<void(SettingsLocationTest&)> arrange;
    std::string windowFile;
    std::string accepted;  // what the gate gives for "Passord1"
    // True expects both the broken message and a failed save. The save tells a broken user's file
    // from a missing one, for which the gate gives the same message but Save succeeds.
    bool broken;
  };
  const std::vector<Case> cases = {
      {"a FIFO beside the program counts as none",
       [&](SettingsLocationTest& t) {
         fifo(t.beside);
         t.Put(In(t.configHome), "[Password]\nhash=" + kHash + "\n");
       },
       In(configHome), "Passord1", false},
      {"a FIFO as the user's file reads as broken",
       [&](SettingsLocationTest& t) { fifo(In(t.configHome)); }, In(configHome), "", true},
      {"a FIFO as a system file counts as none",
       [&](SettingsLocationTest& t) {
         fifo(In(t.system1));
         t.Put(In(t.configHome), "[Password]\nhash=" + kHash + "\n");
       },
       In(configHome), "Passord1", false},
      {"a huge file beside the program is the settings, broken",
       [&](SettingsLocationTest& t) { huge(t.beside); }, beside, "", true},
      {"a huge user's file reads as broken",
       [&](SettingsLocationTest& t) { huge(In(t.configHome)); }, In(configHome), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing comes at the start of a round, so the last case's files are still there after the
    // loop. The checks at the end need them, and the huge user's file must therefore stay the last
    // case.
    Clear();
    c.arrange(*this);
    // A failed ASSERT inside a lambda leaves just that lambda, so the test has to stop here
    // itself, before a child runs on files that were not laid out.
    if (HasFatalFailure()) {
      return;
    }
    // Taken right before the child starts, as the child begins with this much and just what it
    // adds should count.
    const long before = ResidentKiB();
    const testing_support::ChildRun run = testing_support::RunMeasuredInChild([&] {
      alarm(20);
      const SettingsLocation location = signin::LocateSettings(program);
      OneAttempt dialog("Passord1");
      testing_support::FakePrompts prompts;
      const std::string accepted = signin::RunPasswordGate(dialog, prompts, location);
      // The save comes after the gate because it may write the window file, and the gate has to
      // see the files as they were laid out.
      const bool saved = [&] {
        SettingsFile settings(location.windowFile, location.windowFileKind);
        settings.WriteInteger(signin::kPlacementSection, "Top", 1);
        try {
          settings.Save();
          return true;
        } catch (const signin::ESettingsWriteError&) {
          return false;
        }
      }();
      // An installed program's message names the command that sets the check.
      const std::string brokenMessage =
          c.windowFile == beside
              ? std::string(signin::kSettingsBrokenMessage)
              : std::string(signin::kSettingsBrokenMessage) + "\n\r" + signin::kSetPasswordHint;
      const std::vector<std::string> messages =
          c.broken ? std::vector<std::string>{brokenMessage} : std::vector<std::string>{};
      // A check that failed in the child would be recorded in the child's memory and lost, so the
      // results travel in the exit code. Each has its own bit: 10 means that the gate's answer (2)
      // and the save (8) were wrong.
      return (location.windowFile == c.windowFile ? 0 : 1) + (accepted == c.accepted ? 0 : 2) +
             (prompts.Lines() == messages ? 0 : 4) + (saved == !c.broken ? 0 : 8);
    });
    EXPECT_EQ(run.code, 0) << "1: window file, 2: gate, 4: messages, 8: save; " << -SIGALRM
                           << ": it waited";
    const long grownKiB = run.peakKiB - before;
    std::cout << "[ NOTE ] " << c.name << ": the child's peak resident size " << run.peakKiB / 1024
              << " MiB (this process " << before / 1024 << " MiB)\n";
    // The limit is 64 MiB in KiB, a sixteenth of the huge file, so reading that file whole into
    // memory cannot pass.
    EXPECT_LT(grownKiB, 64 * 1024);
  }
  // Nothing was written over the huge file.
  EXPECT_EQ(std::filesystem::file_size(In(configHome)), std::uintmax_t{1} << 30);
  // The two lines written before the file was extended are 11 and 8 bytes, 19 together. Reading
  // just these avoids loading the whole file.
  std::string start(19, '\0');
  std::ifstream(In(configHome), std::ios::binary).read(start.data(), 19);
  EXPECT_EQ(start, "[Password]\nhash=na\n");
}

// A user folder that cannot be made fails with the settings file's own error.
TEST_F(SettingsLocationTest, UnwritableUserFolderRaisesTheSettingsError) {
  WriteFile(configHome, "a file where the folder should be");
  // The look-up does not fail on the blocked folder; the error waits until Save has to make
  // orv-lomre inside a regular file.
  const SettingsLocation location = signin::LocateSettings(program);
  SettingsFile settings(location.windowFile, location.windowFileKind);
  settings.WriteInteger(signin::kPlacementSection, "Top", 1);
  try {
    settings.Save();
    FAIL() << "saved";
  } catch (const signin::ESettingsWriteError& error) {
    // The message names the settings file, although it is the folder above it that cannot be made.
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + In(configHome));
  }
}

}  // namespace
