// The settings file: INI reads and writes with the private-profile rules,
// on real files in scratch folders.
#include "signin/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/executable_path.h"
#include "system_values.h"
#include "test_support.h"

namespace {

using signin::ESettingsWriteError;
using signin::SettingsFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Puts exact bytes into a scratch folder, opens them with SettingsFile, and compares what a read
// returns or what the file holds after Save. A write changes the object first and can be read back
// from it at once; the file follows when Save is called, so round trips open a second object to
// make the value come from disk. The read, edit and quoting tables make a new folder for each
// case, which keeps one case's file from reaching the next. Trouble with reading shows as the
// caller's default, trouble with saving as ESettingsWriteError.
TEST(SettingsPathTest, ExtensionOfTheFileNameIsReplaced) {
  struct Case {
    const char* executable;
    const char* settings;
  };
  const Case cases[] = {
      {"/opt/orv/bin/lomre-gui", "/opt/orv/bin/lomre-gui.ini"},
      {"/opt/orv/tool.exe", "/opt/orv/tool.ini"},
      {"/opt/orv/tool.v2.bin", "/opt/orv/tool.v2.ini"},
      {"/opt/orv.d/lomre", "/opt/orv.d/lomre.ini"},  // a dot in the folder is no extension
      {"lomre", "lomre.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signin::SettingsPathFor(c.executable), c.settings) << c.executable;
  }
}

// This depends on the test binary being called signin_tests, with or without an extension. The
// separator in front makes the whole file name match, not just its tail.
TEST(SettingsPathTest, RunningProgramUsesItsOwnName) {
  const std::string path = signin::SettingsPathFor(platform::ExecutablePath());
  // Windows names the running program with its own separator.
  EXPECT_NE(path.find(std::string(testing_support::kSeparator) + "signin_tests.ini"),
            std::string::npos)
      << path;
}

// A text read with ReadString, a number with ReadInteger.
using Value = std::variant<std::string, int>;

// The type held by fallback decides which read method runs, so expected must hold the same type:
// std::get throws std::bad_variant_access when they differ.
struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // empty: no file at all
  const char* section;
  const char* key;
  Value fallback;
  Value expected;
};

TEST(SettingsFileTest, ReadsTable) {
  // The blanks before "top", around "=" and after 12 must go too before the number parses, so this
  // text covers trimming as well as case.
  const std::string caseBlind = "[password]\nHASH=abc==\n[PLACEMENT]\n  top = 12 \n";
  // Just a matching pair at both ends is taken off: 'na' in double quotes gives na, but "half with
  // one quote keeps it. The empty pair is a value that is present, so the read gives empty text
  // and not the default "d".
  const std::string quoted =
      "[Password]\nhash=\"na\"\n[LastUsedPaths]\nFileToEncrypt='/a b'\n"
      "EncryptedFile=\"half\nDecryptToFolder=\"mixed'\nEncryptToFolder=\"\"\n";
  const ReadCase cases[] = {
      {"missing file, text", std::nullopt, "Password", "hash", "dflt", "dflt"},
      {"missing file, number", std::nullopt, "Placement", "Top", 17, 17},
      {"case of section and key, text", caseBlind, "Password", "hash", "", "abc=="},
      {"case of section and key, number", caseBlind, "Placement", "Top", 0, 12},
      {"only inside its section", "[Other]\nhash=wrong\n[Password]\nx=1\n[Third]\nhash=wrong too\n",
       "Password", "hash", "missing", "missing"},
      {"byte-order mark before the first section", "\xEF\xBB\xBF[Password]\nhash=na\n", "Password",
       "hash", "", "na"},
      {"double quotes", quoted, "Password", "hash", "", "na"},
      {"single quotes", quoted, "LastUsedPaths", "FileToEncrypt", "", "/a b"},
      {"one quote", quoted, "LastUsedPaths", "EncryptedFile", "", "\"half"},
      {"quotes that differ", quoted, "LastUsedPaths", "DecryptToFolder", "", "\"mixed'"},
      {"quotes around nothing", quoted, "LastUsedPaths", "EncryptToFolder", "d", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // With no text the path stays absent. Opening it must not throw, and the reads give the
    // fallback.
    if (c.file) {
      WriteFile(dir / "a.ini", *c.file);
    }
    const SettingsFile settings(dir / "a.ini");
    if (const auto* number = std::get_if<int>(&c.fallback)) {
      EXPECT_EQ(settings.ReadInteger(c.section, c.key, *number), std::get<int>(c.expected));
    } else {
      EXPECT_EQ(settings.ReadString(c.section, c.key, std::get<std::string>(c.fallback)),
                std::get<std::string>(c.expected));
    }
  }
}

// The whole text has to be one number that fits an int, with at most one sign. So "12px" gives 99
// and not 12, 99999999999 gives 99 and is not clamped, and 2147483647, the largest 32-bit int,
// still comes through.
TEST(SettingsFileTest, IntegersThatDoNotParseGiveTheDefault) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"640", 640}, {"-20", -20},        {"+15", 15},
      {"wide", 99}, {"12px", 99},        {"", 99},
      {"1.5", 99},  {"99999999999", 99}, {"2147483647", 2147483647},
      {"-", 99},    {"+-3", 99},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The same file is rewritten each round and opened by a new object, so each read sees this
    // round's text. The empty text makes the line "Width=", a key that is there but has nothing to
    // parse.
    WriteFile(dir / "a.ini", std::string("[Placement]\nWidth=") + c.text + "\n");
    EXPECT_EQ(SettingsFile(dir / "a.ini").ReadInteger("Placement", "Width", 99), c.expected)
        << c.text;
  }
}

TEST(SettingsFileTest, TextsAreCutAt2047Characters) {
  TempDir dir;
  // Two-byte characters, so a cut by bytes would show.
  std::string longText;
  // 2100 characters are 53 over the limit and take 4200 bytes.
  for (int i = 0; i < 2100; ++i) {
    longText += "ø";
  }
  WriteFile(dir / "a.ini", "[LastUsedPaths]\nFileToEncrypt=" + longText + "\n");
  const std::string value =
      SettingsFile(dir / "a.ini").ReadString("LastUsedPaths", "FileToEncrypt", "");
  // 2047 characters of two bytes are 4094 bytes. A cut at 2047 bytes would also end in the middle
  // of a character, as that number is odd.
  EXPECT_EQ(value.size(), 2047U * 2);
  EXPECT_EQ(value, longText.substr(0, std::size_t{2047} * 2));
}

// One change to a key. A quoted literal selects the text type and a bare number the int, so "0"
// goes through WriteString and 10 through WriteInteger.
struct Write {
  const char* section;
  const char* key;
  Value value;  // a number is written with WriteInteger
};

// Both texts are the complete file, byte for byte, so a stray blank line or a changed line end
// fails the case.
struct EditCase {
  const char* name;
  std::string before;
  std::vector<Write> writes;
  std::string after;
};

// Writes change the keys they name, add what is missing at the end of its
// section or of the file, and keep every other line, its line ends and a
// byte-order mark as they were.
TEST(SettingsFileTest, EditsTable) {
  const std::string installed =
      "; installed with the program\n[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n";
  // In the CR LF case, "PLACEMENT" finds [Placement], and "Left = 2" is rewritten without its
  // blanks as "Left=300". Width goes right after Left and before the empty line, so the gap to
  // [Password] stays, and it takes CR LF as its neighbours do. In the lone CR case, "[Password"
  // without its bracket still counts as that section's header. A file with just a byte-order mark
  // gets a line end after the mark, so the new header starts on its own line.
  const EditCase cases[] = {
      {"new sections at the end, every other line kept",
       installed,
       {{"Placement", "Top", 10},
        {"Placement", "Left", -4},
        {"LastUsedPaths", "FileToEncrypt", "/home/kari/rapport.pdf"},
        {"LastUsedPaths", "EncryptToFolder", ""}},
       installed + "[Placement]\nTop=10\nLeft=-4\n"
                   "[LastUsedPaths]\nFileToEncrypt=/home/kari/rapport.pdf\nEncryptToFolder=\n"},
      {"an existing key changes only its line; a new key follows the section's last line",
       "[Placement]\r\n; where the window was\r\ntop=1\r\nLeft = 2\r\n\r\n"
       "[Password]\r\nhash=na\r\n",
       {{"PLACEMENT", "Left", 300}, {"Placement", "Width", 702}},
       "[Placement]\r\n; where the window was\r\ntop=1\r\nLeft=300\r\nWidth=702\r\n\r\n"
       "[Password]\r\nhash=na\r\n"},
      {"a last line without a line end gets one before new lines",
       "[Password]\nhash=na",
       {{"Password", "note", "x"}, {"Placement", "Top", "0"}},
       "[Password]\nhash=na\nnote=x\n[Placement]\nTop=0\n"},
      {"a byte-order mark stays when the first section's key changes",
       "\xEF\xBB\xBF[Password]\nhash=na\n",
       {{"Password", "hash", "nb"}},
       "\xEF\xBB\xBF[Password]\nhash=nb\n"},
      {"a byte-order mark stays when the first section grows",
       "\xEF\xBB\xBF[Password]\nhash=na\n",
       {{"Password", "note", "x"}, {"Placement", "Top", 1}},
       "\xEF\xBB\xBF[Password]\nhash=na\nnote=x\n[Placement]\nTop=1\n"},
      {"a lone CR at the end reads as the CR LF a new line finishes",
       "[Placement]\nTop=1\n[Password\r",
       {{"Password", "hash", "nb"}},
       "[Placement]\nTop=1\n[Password\r\nhash=nb\n"},
      {"a file that is only a byte-order mark",
       "\xEF\xBB\xBF",
       {{"Password", "hash", "na"}},
       "\xEF\xBB\xBF\n[Password]\nhash=na\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.ini", c.before);
    SettingsFile settings(dir / "a.ini");
    // The writes share one object and one Save, so each must build on those before it: Left has to
    // find the [Placement] that Top has just added, not start a second one.
    for (const Write& w : c.writes) {
      if (const auto* number = std::get_if<int>(&w.value)) {
        settings.WriteInteger(w.section, w.key, *number);
      } else {
        settings.WriteString(w.section, w.key, std::get<std::string>(w.value));
      }
    }
    settings.Save();
    // Comparing raw bytes, not values read through SettingsFile, is what shows line ends and the
    // byte-order mark.
    EXPECT_EQ(ReadFile(dir / "a.ini"), c.after);
  }
}

TEST(SettingsFileTest, LineBreaksInAValueCannotSplitTheFile) {
  TempDir dir;
  SettingsFile settings(dir / "a.ini");
  // Each CR and each LF becomes one blank, so the CR LF pair leaves two. Written raw, the value
  // would end at "a" and its last piece would stand on a line of its own as a section header.
  settings.WriteString("LastUsedPaths", "FileToEncrypt", "a\nb\r\n[Password]");
  settings.Save();
  const SettingsFile reread(dir / "a.ini");
  EXPECT_EQ(reread.ReadString("LastUsedPaths", "FileToEncrypt", ""), "a b  [Password]");
  EXPECT_EQ(reread.ReadString("Password", "hash", "none"), "none");
}

// Reading trims blanks at the ends of a value and takes enclosing quotes
// off; a value that either would change is written in quotes and reads back
// as it was written, the others are written as they are.
TEST(SettingsFileTest, ValuesWithBlanksAtTheEndsOrInQuotesRoundTrip) {
  // One outer pair is added and one is taken off, so quotes inside need no escaping. A lone quote
  // is written bare because one character cannot be a pair, and a"b" because it does not start
  // with a quote.
  const struct {
    std::string value;
    std::string line;
  } cases[] = {
      {"/home/kari/mappe ", "v=\"/home/kari/mappe \""},
      {" ledende", "v=\" ledende\""},
      {"\"sitert\"", "v=\"\"sitert\"\""},
      {"'enkel'", "v=\"'enkel'\""},
      {"\t", "v=\"\t\""},
      {" \"", "v=\" \"\""},
      {"\"", "v=\""},
      {"a\"b\"", "v=a\"b\""},
      {"", "v="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    {
      SettingsFile settings(dir / "a.ini");
      settings.WriteString("S", "v", c.value);
      // Reading before Save checks that the pending value comes back without the added quotes,
      // too.
      EXPECT_EQ(settings.ReadString("S", "v", "none"), c.value);
      settings.Save();
    }
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[S]\n" + c.line + "\n");
    EXPECT_EQ(SettingsFile(dir / "a.ini").ReadString("S", "v", "none"), c.value);
  }
}

TEST(SettingsFileTest, UnicodeTextRoundTrips) {
  TempDir dir;
  const std::string path = "/home/Åse/Søknad \xE2\x82\xAC.txt";
  {
    SettingsFile settings(dir / "a.ini");
    settings.WriteString("LastUsedPaths", "FileToEncrypt", path);
    settings.Save();
  }
  EXPECT_EQ(SettingsFile(dir / "a.ini").ReadString("LastUsedPaths", "FileToEncrypt", ""), path);
}

TEST(SettingsFileTest, FailedWriteNamesThePath) {
  TempDir dir;
  // A folder that is a regular file cannot hold anything, not even for root.
  WriteFile(dir / "plain", "x");
  const std::string path = dir / "plain/lomre-gui.ini";
  SettingsFile settings(path);
  // A path that cannot be reached is no error yet: reading gives the default, and the exception
  // comes from Save.
  EXPECT_EQ(settings.ReadString("Password", "hash", "d"), "d");
  settings.WriteInteger("Placement", "Top", 1);
  try {
    settings.Save();
    FAIL() << "Save succeeded";
  } catch (const ESettingsWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
}

TEST(SettingsFileTest, FileThatCannotBeReadIsNeverOverwritten) {
  TempDir dir;
  // A folder in the place of the file: there, but not readable as a file.
  ASSERT_EQ(testing_support::MakeFolder(dir / "a.ini", 0755), 0);
  SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", "d"), "d");
  settings.WriteInteger("Placement", "Top", 1);
  // A missing file would be created here. This one is there but its content is unknown to the
  // object, so Save has to refuse instead of putting a file with just [Placement] in its place.
  EXPECT_THROW(settings.Save(), ESettingsWriteError);
}

// A settings file of the largest size allowed is read; one byte more and it
// is broken: every key reads as missing, and a save never writes over it.
TEST(SettingsFileTest, FileOverTheSizeLimitReadsAsBrokenAndIsNeverSaved) {
  TempDir dir;
  // The closing ";" turns the padding that follows into a comment line, so the file grows without
  // gaining a key.
  const std::string head = "[Password]\nhash=na\n;";
  // The head is 20 bytes, the padding is the limit less 21, and the line end is 1, which adds up
  // to the limit exactly. The second file's extra line end makes it one byte too long.
  const std::string atLimit =
      head + std::string(signin::kMaxSettingsBytes - head.size() - 1, 'x') + "\n";
  WriteFile(dir / "at-limit.ini", atLimit);
  WriteFile(dir / "over-limit.ini", atLimit + "\n");
  EXPECT_EQ(SettingsFile(dir / "at-limit.ini").ReadString("Password", "hash", "d"), "na");
  SettingsFile over(dir / "over-limit.ini");
  EXPECT_EQ(over.ReadString("Password", "hash", "d"), "d");
  over.WriteInteger("Placement", "Top", 1);
  EXPECT_THROW(over.Save(), ESettingsWriteError);
  // A plain comparison keeps a failure from printing two texts as long as the size limit.
  EXPECT_TRUE(ReadFile(dir / "over-limit.ini") == atLimit + "\n");
}

}  // namespace
