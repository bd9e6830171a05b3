// The installer script's check value is the one the gate accepts, and the
// script leaves the rest of the settings file alone.
#include <gtest/gtest.h>

#include <string>

#include "fake_prompts.h"
#include "signin/password_gate.h"
#include "signin/settings_file.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kScript = std::string(LOMRE_SOURCE_DIR) + "/scripts/set-password.sh";

class OneAttempt : public signin::IPasswordDialog {
 public:
  explicit OneAttempt(std::string text) : text_(std::move(text)) {}
  bool Ask() override {
    const bool first = !asked_;
    asked_ = true;
    return first;
  }
  std::string Text() const override { return text_; }
  void SelectAll() override {}

 private:
  std::string text_;
  bool asked_ = false;
};

std::string Gate(const std::string& settings, const std::string& typed) {
  OneAttempt dialog(typed);
  testing_support::FakePrompts prompts;
  return signin::RunPasswordGate(dialog, prompts, settings);
}

TEST(SetPasswordScriptTest, GateAcceptsWhatTheScriptInstalled) {
  for (const std::string password : {"Passord1",
                                     "bl\xC3\xA5"
                                     "b\xC3\xA6r \xE2\x82\xAC 5",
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
  EXPECT_EQ(signin::TSettingsFile(dir / "tool.ini").ReadString("Password", "hash", ""), "na");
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

}  // namespace
