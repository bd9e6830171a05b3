// Secrets from a file and from C runtime descriptors on Windows: the first
// line, its line end kept, nothing read past it.
#include "platform/secret_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <string>

#include "test_support.h"

namespace {

using platform::ReadFirstLineOfDescriptor;
using platform::ReadFirstLineOfFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(Win32Secret, FirstLineOfAFile) {
  struct Case {
    const char* name;
    std::string content;
    std::string line;
  };
  // An empty file gives an empty text, not a missing one. Ctrl+Z, the byte 1A, ends a file that
  // the C runtime reads in text mode; here it has to come through as an ordinary byte of the line.
  const Case cases[] = {
      {"LF", "hemmelig\nsecond\n", "hemmelig\n"},
      {"CR LF kept as it is", "Fil-crlf\r\nsecond\r\n", "Fil-crlf\r\n"},
      {"no line end", "Fil-none", "Fil-none"},
      {"empty", "", ""},
      {"UTF-8 and a Ctrl+Z", "bl\xC3\xA5\x1A\xCE\xA9\n", "bl\xC3\xA5\x1A\xCE\xA9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteFile(dir / "secret", c.content);
    const platform::SecretLine got = ReadFirstLineOfFile(dir / "secret");
    // Stops before the text is dereferenced, and prints the reason when there is none.
    ASSERT_TRUE(got.text.has_value()) << got.reason;
    EXPECT_EQ(*got.text, c.line);
  }
}

TEST(Win32Secret, MissingFileGivesTheSystemsReason) {
  const TempDir dir;
  const platform::SecretLine got = ReadFirstLineOfFile(dir / "missing");
  EXPECT_FALSE(got.text.has_value());
  // The wording is the C runtime's, not the message Windows itself has for a missing file, and it
  // is compared letter for letter.
  EXPECT_EQ(got.reason, "No such file or directory");
}

TEST(Win32Secret, FirstLineOfAPipeLeavesTheRest) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::_pipe(ends.data(), 4096, _O_BINARY), 0);
  // The 14 bytes fit the pipe's buffer of 4096, so writing does not block although nobody reads
  // yet. The write end is closed afterwards, so a read past the data would meet the end and not
  // wait.
  const std::string written = "Pipe pw\r\nrest\n";
  ASSERT_EQ(::_write(ends[1], written.data(), static_cast<unsigned>(written.size())),
            static_cast<int>(written.size()));
  ::_close(ends[1]);
  const platform::SecretLine got = ReadFirstLineOfDescriptor(ends[0]);
  ASSERT_TRUE(got.text.has_value()) << got.reason;
  EXPECT_EQ(*got.text, "Pipe pw\r\n");
  std::array<char, 16> rest{};
  // Asks for up to 16 bytes and gets the 5 of "rest\n". A reader that fetched a whole block to
  // find the line end would have taken them out of the pipe for good.
  EXPECT_EQ(::_read(ends[0], rest.data(), static_cast<unsigned>(rest.size())), 5);
  EXPECT_EQ(std::string(rest.data(), 5), "rest\n");
  ::_close(ends[0]);
}

TEST(Win32Secret, TextModeDescriptorGivesTheBytesAsTheyAre) {
  std::array<int, 2> ends{};
  // A plain _read in text mode would turn CR LF into LF, so the expected "text\r\n" shows that the
  // bytes are taken untranslated.
  ASSERT_EQ(::_pipe(ends.data(), 4096, _O_TEXT), 0);
  // Written as bytes; only the end that is read is in text mode.
  ASSERT_NE(::_setmode(ends[1], _O_BINARY), -1);
  // 6 bytes for "text\r\n" and 5 for "mode\n". In text mode the write would have put a further CR
  // before each LF.
  ASSERT_EQ(::_write(ends[1], "text\r\nmode\n", 11), 11);
  ::_close(ends[1]);
  const platform::SecretLine got = ReadFirstLineOfDescriptor(ends[0]);
  ASSERT_TRUE(got.text.has_value()) << got.reason;
  EXPECT_EQ(*got.text, "text\r\n");
  ::_close(ends[0]);
}

TEST(Win32Secret, DescriptorThatIsNotOpen) {
  // Relies on nothing in the test program having 77 open. The C runtime's own calls hand a bad
  // descriptor to the invalid parameter handler, which by default ends the process, so getting a
  // reason back is part of what is tested.
  const platform::SecretLine got = ReadFirstLineOfDescriptor(77);
  EXPECT_FALSE(got.text.has_value());
  EXPECT_EQ(got.reason, "Bad file descriptor");
}

TEST(Win32Secret, NoConsoleIsAReason) {
  DWORD mode = 0;
  // CONIN$ names the console of the process even when standard input is redirected, so this finds
  // a console that a look at descriptor 0 would miss.
  HANDLE input =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  const bool console = input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode) != FALSE;
  if (input != INVALID_HANDLE_VALUE) {
    ::CloseHandle(input);
  }
  // GTEST_SKIP returns from the test, which is why the handle is closed above and the answer kept
  // in `console`.
  if (console) {
    GTEST_SKIP() << "runs with a console: the question would wait for a person";
  }
  const platform::SecretLine got = platform::AskOnTerminal("Password: ");
  EXPECT_FALSE(got.text.has_value());
  EXPECT_EQ(got.reason, "no terminal");
}

}  // namespace
