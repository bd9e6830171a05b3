// Only a console counts as a terminal: the C runtime calls every character
// device one, the NUL device included.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Win32Terminal, TheNulDeviceAndAFileAreNoTerminal) {
  std::FILE* nul = ::_wfopen(L"NUL", L"wb");
  ASSERT_NE(nul, nullptr);
  EXPECT_FALSE(platform::IsTerminal(nul));
  EXPECT_EQ(platform::TerminalColumns(nul), 0U);
  std::fclose(nul);

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(platform::IsTerminal(file));
  EXPECT_EQ(platform::TerminalColumns(file), 0U);
  std::fclose(file);

  EXPECT_FALSE(platform::IsTerminal(nullptr));
  EXPECT_EQ(platform::TerminalColumns(nullptr), 0U);
}

}  // namespace
