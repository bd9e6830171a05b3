// The value of a secret option leaves the command line that other processes
// read, found where it stands by the C runtime's rules.
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <string_view>

#include "platform/ascii_case.h"

namespace {

// The console program's one secret option.
bool IsPassword(std::string_view name) {
  return platform::EqualsIgnoringAsciiCase(name, "-password");
}

// The command line that other processes read: the value is blanked where it
// stands, quotes and length kept, as Windows' own split of it shows.
TEST(CommandLineTest, ValuesAreBlankedInPlace) {
  struct Case {
    const wchar_t* line;
    const wchar_t* hidden;
  };
  const Case cases[] = {
      {L"lomre.exe -encrypt -password=hemmelig -files=a.txt",
       L"lomre.exe -encrypt -password=         -files=a.txt"},
      {L"\"C:\\Program Files\\lomre.exe\" \"-password=two words\" -x",
       L"\"C:\\Program Files\\lomre.exe\" \"-password=         \" -x"},
      {L"lomre -PassWord=a\\\"b -files=x", L"lomre -PassWord=     -files=x"},
      {L"lomre -password=\"quoted part\"rest x", L"lomre -password=\"           \"     x"},
      {L"lomre -password=bl\u00E5b\u00E6r\t-files=\u03A9",
       L"lomre -password=      \t-files=\u03A9"},
      {L"lomre -passwords=x -password -password= \"-files=a b\"",
       L"lomre -passwords=x -password -password= \"-files=a b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(c.line, &argc);
    ASSERT_NE(argv, nullptr);
    std::wstring line = c.line;
    platform::HideSecretsInCommandLine(line, argc, argv, IsPassword);
    ::LocalFree(argv);
    EXPECT_EQ(line, c.hidden);
  }
}

// Where its own split and the runtime's differ, nothing after the program's
// name is left to read.
TEST(CommandLineTest, SplitOtherwiseIsBlankedWhole) {
  std::wstring line = L"lomre.exe -password=hemmelig x";
  const wchar_t* argv[] = {L"lomre.exe", L"-password=hemmelig x"};
  platform::HideSecretsInCommandLine(line, 2, argv, IsPassword);
  EXPECT_EQ(line, L"lomre.exe                     ");
}

}  // namespace
