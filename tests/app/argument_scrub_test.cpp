// The password leaves the process's visible arguments once it has been read.
#include "app/argument_scrub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

TEST(HidePasswordArgumentsTest, OnlyPasswordValuesAreBlanked) {
  std::vector<std::string> words = {"lomre",         "-encrypt",     "-password=hemmelig",
                                    "-PassWord=a=b", "-files=a.txt", "-password",
                                    "-passwords=x",  "=-password=y", "-password="};
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const auto& w : words) {
    storage.emplace_back(w.begin(), w.end());
    storage.back().push_back('\0');
  }
  for (auto& s : storage) {
    argv.push_back(s.data());
  }
  app::HidePasswordArguments(static_cast<int>(argv.size()), argv.data());

  const auto raw = [&](std::size_t i) { return std::string(storage[i].begin(), storage[i].end()); };
  EXPECT_EQ(raw(2), std::string("-password=\0\0\0\0\0\0\0\0\0", 19));
  EXPECT_EQ(raw(3), std::string("-PassWord=\0\0\0\0", 14));
  EXPECT_EQ(raw(1), std::string("-encrypt\0", 9));
  EXPECT_EQ(raw(4), std::string("-files=a.txt\0", 13));
  EXPECT_EQ(raw(5), std::string("-password\0", 10));
  EXPECT_EQ(raw(6), std::string("-passwords=x\0", 13));
  EXPECT_EQ(raw(7), std::string("=-password=y\0", 13));
  EXPECT_EQ(raw(8), std::string("-password=\0", 11));
}

#ifdef _WIN32

// The command line that other processes read: the value is blanked where it
// stands, quotes and length kept, as Windows' own split of it shows.
TEST(HidePasswordArgumentsTest, CommandLineValuesAreBlankedInPlace) {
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
    app::HidePasswordInCommandLine(line, argc, argv);
    ::LocalFree(argv);
    EXPECT_EQ(line, c.hidden);
  }
}

// Where its own split and the runtime's differ, nothing after the program's
// name is left to read.
TEST(HidePasswordArgumentsTest, CommandLineSplitOtherwiseIsBlankedWhole) {
  std::wstring line = L"lomre.exe -password=hemmelig x";
  const wchar_t* argv[] = {L"lomre.exe", L"-password=hemmelig x"};
  app::HidePasswordInCommandLine(line, 2, argv);
  EXPECT_EQ(line, L"lomre.exe                     ");
}

#endif

}  // namespace
