// What the Windows view hands the system's boxes and dialogs: message lines
// broken as a box breaks them, and the open dialog's filter split into its
// name and pattern.
#include <gtest/gtest.h>

#include <string>

#include "ui_win32/path_pickers.h"
#include "ui_win32/win32_prompts.h"

namespace {

TEST(MessageText, LinesAreBrokenWithCarriageReturnAndLineFeed) {
  const struct {
    std::string text;
    std::wstring shown;
  } cases[] = {
      {"Filen er ferdig dekryptert", L"Filen er ferdig dekryptert"},
      // The jobs join lines with a line feed and a carriage return.
      {"en\n\rto\n\rtre", L"en\r\nto\r\ntre"},
      {"en\nto", L"en\r\nto"},
      {"slutt\n\r", L"slutt\r\n"},
      {"\xc3\x85se \xc3\xb8l", L"\u00c5se \u00f8l"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(ui_win32::Win32Prompts::DisplayText(item.text), item.shown) << item.text;
  }
}

TEST(MessageText, FilterPairKeepsTheBlankBeforeTheBar) {
  const ui_win32::FileFilter sealed = ui_win32::SplitFilterPair("Orv kryptert |*.orvlomre");
  EXPECT_EQ(sealed.name, L"Orv kryptert ");
  EXPECT_EQ(sealed.pattern, L"*.orvlomre");
  const ui_win32::FileFilter all = ui_win32::SplitFilterPair("Alle filer |*.*");
  EXPECT_EQ(all.name, L"Alle filer ");
  EXPECT_EQ(all.pattern, L"*.*");
}

}  // namespace
