// The password gate's attempts, driven by a scripted dialog with the real
// cipher component and real settings files.
#include "signin/password_gate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Answers as scripted: each step either confirms with a text or cancels.
// Confirming past the end of the script cancels.
class ScriptedDialog : public signin::IPasswordDialog {
 public:
  // Steps are written as brace lists in member order: confirm, text, before. An empty {} as the
  // last member leaves a function that holds no call, which Ask skips.
  struct Step {
    bool confirm;
    std::string text;
    std::function<void()> before;  // runs while the dialog "is shown"
  };
  explicit ScriptedDialog(std::vector<Step> steps) : steps_(std::move(steps)) {}

  // Takes one step per showing and sets the text even when the step cancels. A caller therefore
  // has to go by the returned bool: CancelAtOnce leaves the right password in the dialog and still
  // expects an empty result.
  bool Ask() override {
    if (shown_ >= steps_.size()) {
      // Showings past the script are counted too, so a one-step script whose text is rejected ends
      // with shown_ at 2.
      ++shown_;
      return false;
    }
    const Step& step = steps_[shown_++];
    // Calling an empty std::function throws std::bad_function_call, hence the check.
    if (step.before) {
      step.before();
    }
    text_ = step.text;
    return step.confirm;
  }
  std::string Text() const override { return text_; }
  // Only counts, so a test can tell how often the gate asked for the text to be selected.
  void SelectAll() override { ++selections_; }

  std::size_t shown_ = 0;
  int selections_ = 0;

 private:
  std::vector<Step> steps_;
  std::string text_;
};

const std::string kHashOfPassord1 = "aOqlBJQfNXUCiKGUeBeF5w==";  // MD5 of "Passord1", Base64
const std::string kHashOfBlabaer = "r16Ub3bQAeNqoXRNnLpWUg==";   // of "blåbær" in Windows-1252
const std::string kHashOfEmpty = "1B2M2Y8AsgTpgAmY7PhCfg==";

// An empty hash still writes the section and the key, giving "hash=" with nothing after it; the
// EmptyValue row relies on that.
std::string SettingsWithHash(const std::string& hash) { return "[Password]\nhash=" + hash + "\n"; }

// One run of the gate and all that can be seen of it. An empty expected text is what both a cancel
// and an accepted empty text give, so CancelAtOnce and NoCheckValueTakesTheEmptyText expect the
// same outcome from different steps.
struct GateCase {
  const char* name;
  std::string settings;  // content of the settings file; "<none>" for no file
  std::vector<ScriptedDialog::Step> steps;
  std::string expected;
  std::vector<std::string> messages;
  // Includes the showing that cancels because the script has run out.
  std::size_t dialogShown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GateCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class PasswordGateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(PasswordGateTable, EndsAsTheStateTableSays) {
  const GateCase& c = GetParam();
  TempDir dir;
  const std::string settingsPath = dir / "lomre-gui.ini";
  if (c.settings != "<none>") {
    WriteFile(settingsPath, c.settings);
  }
  ScriptedDialog dialog(c.steps);
  testing_support::FakePrompts prompts;
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), c.expected);
  // Compares the whole list, so an extra, missing or reordered message fails the row.
  EXPECT_EQ(prompts.Lines(), c.messages);
  EXPECT_EQ(dialog.shown_, c.dialogShown);
}

const std::string kWrong = signin::kWrongPasswordMessage;
const std::string kBroken = signin::kSettingsBrokenMessage;

// A wrong text costs one message and leads to another showing, while broken settings end the gate
// after the first. CapitalNaIsAHashThatNeverMatches has two steps, both rejected, and a third
// showing that cancels past the script: two messages, three showings. The lambda turns the row
// name into the test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Gate, PasswordGateTable,
    ::testing::Values(
        GateCase{"CancelAtOnce",
                 SettingsWithHash(kHashOfPassord1),
                 {{false, "Passord1", {}}},
                 "",
                 {},
                 1},
        GateCase{"RightAtOnce",
                 SettingsWithHash(kHashOfPassord1),
                 {{true, "Passord1", {}}},
                 "Passord1",
                 {},
                 1},
        GateCase{"WrongThenRight",
                 SettingsWithHash(kHashOfPassord1),
                 {{true, "passord1", {}}, {true, "Passord1", {}}},
                 "Passord1",
                 {kWrong},
                 2},
        GateCase{"WrongThenCancel",
                 SettingsWithHash(kHashOfPassord1),
                 {{true, "feil", {}}, {false, "feil", {}}},
                 "",
                 {kWrong},
                 2},
        GateCase{"WindowsCodePageBytesAreHashed",
                 SettingsWithHash(kHashOfBlabaer),
                 {{true,
                   "blå"
                   "bær",
                   {}}},
                 "blå"
                 "bær",
                 {},
                 1},
        GateCase{"StoredHashDiffersOnlyInLetterCase",
                 SettingsWithHash("AOQLBJQFNXUCIKGUEBEF5W=="),
                 {{true, "Passord1", {}}},
                 "",
                 {kWrong},
                 2},
        GateCase{"NoCheckValueTakesAnyText",
                 SettingsWithHash("na"),
                 {{true, " any Text ", {}}},
                 " any Text ",
                 {},
                 1},
        GateCase{
            "NoCheckValueTakesTheEmptyText", SettingsWithHash("na"), {{true, "", {}}}, "", {}, 1},
        GateCase{"CapitalNaIsAHashThatNeverMatches",
                 SettingsWithHash("NA"),
                 {{true, "NA", {}}, {true, "na", {}}},
                 "",
                 {kWrong, kWrong},
                 3},
        GateCase{"HashOfTheEmptyTextAcceptsItEmpty",
                 SettingsWithHash(kHashOfEmpty),
                 {{true, "", {}}},
                 "",
                 {},
                 1},
        GateCase{"EmptyValue", SettingsWithHash(""), {{true, "Passord1", {}}}, "", {kBroken}, 1},
        GateCase{"MissingFile", "<none>", {{true, "Passord1", {}}}, "", {kBroken}, 1},
        GateCase{"NoPasswordSection", "[Placement]\nTop=0\n", {{true, "x", {}}}, "", {kBroken}, 1},
        GateCase{"MissingFileAndCancelShowsNothing", "<none>", {{false, "", {}}}, "", {}, 1}),
    [](const ::testing::TestParamInfo<GateCase>& row) { return std::string(row.param.name); });

// "a" and "b" are rejected and select the text once each; the accepted "Passord1" adds none, which
// gives 2.
TEST(PasswordGateTest, RejectedTextIsSelectedBeforeTheNextShowing) {
  TempDir dir;
  WriteFile(dir / "a.ini", SettingsWithHash(kHashOfPassord1));
  ScriptedDialog dialog({{true, "a", {}}, {true, "b", {}}, {true, "Passord1", {}}});
  testing_support::FakePrompts prompts;
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, dir / "a.ini"), "Passord1");
  EXPECT_EQ(dialog.selections_, 2);
}

// With a working cipher "na" accepts any text, so the refusal here can only come from the factory
// returning null. The second step would confirm again, but must stay unused.
TEST(PasswordGateTest, CipherUnavailableLetsNobodyInEvenWithNoCheckValue) {
  TempDir dir;
  WriteFile(dir / "a.ini", SettingsWithHash("na"));
  ScriptedDialog dialog({{true, "x", {}}, {true, "x", {}}});
  testing_support::FakePrompts prompts;
  int created = 0;
  const crypto::CryptFactory unavailable =
      [&created]() -> std::unique_ptr<crypto::ICryptComponent> {
    ++created;
    return nullptr;
  };
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, dir / "a.ini", unavailable), "");
  EXPECT_EQ(created, 1);
  EXPECT_EQ(dialog.shown_, 1U);
  // Stops the test here if the list is empty, since the next check reads its first element.
  ASSERT_EQ(prompts.Lines().size(), 1U);
  EXPECT_EQ(prompts.Lines()[0],
            "Krypteringskomponent ikke registrert.\n\r"
            "Prøv og installer Orv Lomre på nytt som administrator.\n\r"
            "Ta kontakt med ORV om det ikke hjelper.");
}

// The factory counts and then hands out the real component, so hashes are checked as usual. Two
// rejected texts and one accepted make three instances; one shared by all attempts would give 1.
TEST(PasswordGateTest, EachAttemptMakesItsOwnCipherInstance) {
  TempDir dir;
  WriteFile(dir / "a.ini", SettingsWithHash(kHashOfPassord1));
  ScriptedDialog dialog({{true, "a", {}}, {true, "b", {}}, {true, "Passord1", {}}});
  testing_support::FakePrompts prompts;
  int created = 0;
  const crypto::CryptFactory counting = [&created]() {
    ++created;
    return crypto::CreateCryptComponent();
  };
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, dir / "a.ini", counting), "Passord1");
  EXPECT_EQ(created, 3);
}

TEST(PasswordGateTest, SettingsFileIsReadAnewAtEveryAttempt) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path, SettingsWithHash(kHashOfPassord1));
  // The file is rewritten inside the second Ask, after the first rejection and before the gate
  // gets its answer. Settings kept from the first attempt would reject "Annet" again and end with
  // an empty text and two messages.
  ScriptedDialog dialog({{true, "Annet", {}},
                         // While the dialog is shown again, the check value changes.
                         {true, "Annet", [&path] { WriteFile(path, SettingsWithHash("na")); }}});
  testing_support::FakePrompts prompts;
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, path), "Annet");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kWrong});
}

TEST(PasswordGateTest, SettingsFileRemovedBetweenAttemptsEndsTheGate) {
  TempDir dir;
  const std::string path = dir / "a.ini";
  WriteFile(path, SettingsWithHash(kHashOfPassord1));
  // The second text matches the hash that was in the file, yet the result must be empty because
  // the file is gone by the time that answer is given.
  ScriptedDialog dialog(
      {{true, "Annet", {}}, {true, "Passord1", [&path] { std::remove(path.c_str()); }}});
  testing_support::FakePrompts prompts;
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, path), "");
  EXPECT_EQ(prompts.Lines(), (std::vector<std::string>{kWrong, kBroken}));
}

// The expected titles keep the first character and lower the rest, so "LOMRE" becomes "Lomre" but
// "lomre" gets no capital. Dots in folder names don't count, "Å" is kept whole although it is two
// bytes in UTF-8, and a name that starts with a dot gives an empty title.
TEST(DefaultMessageTitleTest, FileNameCutBeforeItsFirstDot) {
  struct Case {
    const char* executable;
    const char* title;
  };
  const Case cases[] = {
      {"/usr/bin/lomre-gui", "lomre-gui"},
      {"/opt/ORV/LOMRE.EXE", "Lomre"},
      {"/opt/x.y/Tool.v2.bin", "Tool"},
      {"lomre", "lomre"},
      {"/opt/9Lives", "9lives"},
      {"/opt/ÅSE.bin", "Åse"},
      {"/opt/.hidden", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signin::DefaultMessageTitle(c.executable), c.title) << c.executable;
  }
}

}  // namespace
