// Text for a person reaches a Windows console as UTF-16, so names show as
// they are whatever the console's code page; to a pipe it stays the UTF-8
// bytes scripts read. The console here is this test program's own, and
// what it shows is read back from its screen buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/win32/wide_text.h"
#include "test_support.h"
#include "win32/child_process.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The console this program runs on, its screen blanked and the cursor at
// the top, open for writing and reading back. Under Wine a console exists
// only where the program runs on a terminal (ctest's ConsoleText.OnATerminal
// runs these cases so); elsewhere IsOpen() is false.
class OwnConsole {
 public:
  OwnConsole() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    screen_ =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen_ == INVALID_HANDLE_VALUE || ::GetConsoleMode(screen_, &mode) == FALSE ||
        ::GetConsoleScreenBufferInfo(screen_, &info) == FALSE) {
      Close();
      return;
    }
    // A code page that has neither "å" nor "Ω": bytes would not show them.
    savedCodePage_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(437);
    DWORD blanked = 0;
    ::FillConsoleOutputCharacterW(
        screen_, L' ', static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
        COORD{0, 0}, &blanked);
    ::SetConsoleCursorPosition(screen_, COORD{0, 0});
  }
  ~OwnConsole() {
    if (savedCodePage_ != 0) {
      ::SetConsoleOutputCP(savedCodePage_);
    }
    Close();
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  bool IsOpen() const { return screen_ != INVALID_HANDLE_VALUE; }
  HANDLE Screen() const { return screen_; }

  // The screen handle as a C stream, as standard output would be.
  std::FILE* Stream() {
    if (stream_ == nullptr) {
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(screen_), _O_WRONLY | _O_BINARY);
      stream_ = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
    }
    return stream_;
  }

  // The characters of row `row` up to its last non-blank one.
  std::wstring Row(int row) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen_, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen_, text.data(), static_cast<DWORD>(text.size()),
                                  COORD{0, static_cast<SHORT>(row)}, &read);
    text.resize(read);
    while (!text.empty() && text.back() == L' ') {
      text.pop_back();
    }
    return text;
  }

 private:
  void Close() {
    if (stream_ != nullptr) {
      std::fclose(stream_);  // closes the screen handle too
    } else if (screen_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(screen_);
    }
    stream_ = nullptr;
    screen_ = INVALID_HANDLE_VALUE;
  }

  HANDLE screen_ = INVALID_HANDLE_VALUE;
  std::FILE* stream_ = nullptr;
  UINT savedCodePage_ = 0;
};

// Set where the cases run on a terminal, so that a missing console fails.
bool ConsoleRequired() { return ::GetEnvironmentVariableW(L"LOMRE_TEST_CONSOLE", nullptr, 0) != 0; }

constexpr char kNoConsole[] =
    "no console here: ctest runs these on a terminal as "
    "ConsoleText.OnATerminal";

TEST(ConsoleText, GoesToAConsoleAsItsOwnCharacters) {
  OwnConsole console;
  if (!console.IsOpen()) {
    ASSERT_FALSE(ConsoleRequired()) << "no console";
    GTEST_SKIP() << kNoConsole;
  }
  std::FILE* stream = console.Stream();
  ASSERT_NE(stream, nullptr);
  const bool terminal = platform::IsTerminal(stream);
  const bool first = platform::WriteText(stream,
                                         "bl\xC3\xA5"
                                         "b\xC3\xA6r.txt\r\n");
  // Bytes the C stream still holds go out before the text.
  std::fputs("a ", stream);
  const bool second = platform::WriteText(stream, "\xCE\xA9mega.txt \xF0\x9F\x94\x92\r\n");
  const std::wstring row0 = console.Row(0);
  const std::wstring row1 = console.Row(1);
  EXPECT_TRUE(terminal);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(row0, L"bl\u00E5b\u00E6r.txt");
  EXPECT_EQ(row1, L"a \u03A9mega.txt \U0001F512");
}

TEST(ConsoleText, GoesToAFileAsUtf8Bytes) {
  const TempDir work;
  const std::string path = work / "out.txt";
  std::FILE* file = ::_wfopen(platform::Widen(path).c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(platform::WriteText(file,
                                  "bl\xC3\xA5"
                                  "b\xC3\xA6r.txt\n"));
  std::fclose(file);
  EXPECT_EQ(testing_support::ReadFile(path),
            "bl\xC3\xA5"
            "b\xC3\xA6r.txt\n");
}

// Runs `argv` on this program's console, both output streams on its screen,
// and gives its exit code. Its standard input is `input`, or NUL.
DWORD RunOnConsole(const std::vector<std::string>& argv, HANDLE screen,
                   HANDLE input = INVALID_HANDLE_VALUE) {
  std::wstring commandLine = testing_support::CommandLineOf(argv);
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ::SetHandleInformation(nul, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input != INVALID_HANDLE_VALUE ? input : nul;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process{};
  DWORD code = 0xFFFFFFFF;
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) != FALSE) {
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(process.hProcess, &code);
    } else {
      ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(nul);
  return code;
}

// The console program's listing and its messages: the console shows the
// names; a pipe gets today's UTF-8 bytes.
TEST(ConsoleText, ListingAndMessagesShowNamesOnAConsole) {
  const TempDir work;
  const std::string blabaer =
      "bl\xC3\xA5"
      "b\xC3\xA6r.txt";
  const std::string omega = "\xCE\xA9mega.txt";
  WriteFile(work / blabaer, "berries");
  WriteFile(work / omega, "last");
  const std::string container = work / "names.orvlomre";
  const auto sealed = testing_support::RunLomre(
      {"-encrypt", "-password=pw", "-files=" + (work / blabaer) + ";" + (work / omega),
       "-to_file=" + container});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;

  const auto piped = testing_support::RunLomre({"-list", "-password=pw", "-file=" + container});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_NE(piped.out.find("\t" + blabaer + "\n"), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("\t" + omega + "\n"), std::string::npos) << piped.out;

  OwnConsole console;
  if (!console.IsOpen()) {
    ASSERT_FALSE(ConsoleRequired()) << "no console";
    GTEST_SKIP() << kNoConsole;
  }
  // Everything is read back before any check, whose report would go to
  // this console too.
  const DWORD listed =
      RunOnConsole(testing_support::LomreArgv({"-list", "-password=pw", "-file=" + container}),
                   console.Screen());
  const std::wstring first = console.Row(0);
  const std::wstring second = console.Row(1);
  // A message that names a file the user gave.
  const std::string missing = work / ("gone-" + blabaer);
  const DWORD refused = RunOnConsole(
      testing_support::LomreArgv({"-encrypt", "-password=pw", "-files=" + missing, "-to_file=x"}),
      console.Screen());
  const std::wstring message = console.Row(2);
  EXPECT_EQ(listed, 0U);
  // The console shows a tab as blanks.
  EXPECT_NE(first.find(L" bl\u00E5b\u00E6r.txt"), std::wstring::npos) << platform::Narrow(first);
  EXPECT_NE(second.find(L" \u03A9mega.txt"), std::wstring::npos) << platform::Narrow(second);
  EXPECT_EQ(refused, 5U);  // a file that does not exist
  EXPECT_NE(message.find(L"gone-bl\u00E5b\u00E6r.txt"), std::wstring::npos)
      << platform::Narrow(message);
}

// Keys typed on this program's console, for the next program that reads it.
class TypedKeys {
 public:
  TypedKeys() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (input_ != INVALID_HANDLE_VALUE) {
      ::FlushConsoleInputBuffer(input_);
    }
  }
  ~TypedKeys() {
    if (input_ != INVALID_HANDLE_VALUE) {
      ::FlushConsoleInputBuffer(input_);
      ::CloseHandle(input_);
    }
  }
  TypedKeys(const TypedKeys&) = delete;
  TypedKeys& operator=(const TypedKeys&) = delete;

  HANDLE Input() const { return input_; }

  // Each character pressed and let go; "\r" is the Enter key.
  bool Type(const std::wstring& text) {
    std::vector<INPUT_RECORD> records;
    for (const wchar_t c : text) {
      for (const BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
        record.Event.KeyEvent.uChar.UnicodeChar = c;
        records.push_back(record);
      }
    }
    DWORD written = 0;
    return ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()),
                                &written) != FALSE &&
           written == records.size();
  }

 private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

// lomre-set-password asks twice on the console without echo: two answers
// that differ write nothing; the same answer twice writes the check value.
TEST(ConsoleText, SetPasswordAsksTwiceWithoutEcho) {
  OwnConsole console;
  if (!console.IsOpen()) {
    ASSERT_FALSE(ConsoleRequired()) << "no console";
    GTEST_SKIP() << kNoConsole;
  }
  const TempDir work;
  const std::string settings = work / "s.ini";
  WriteFile(settings, "[Password]\r\nhash=gammel\r\n");
  const std::vector<std::string> argv{testing_support::BuiltProgram("lomre-set-password"), "--file",
                                      settings};
  DWORD differ = 0xFFFFFFFF;
  std::wstring shown;
  {
    TypedKeys keys;
    ASSERT_TRUE(keys.Type(L"Hemmelig9\rHemmelig8\r"));
    differ = RunOnConsole(argv, console.Screen(), keys.Input());
  }
  const std::string afterDiffer = testing_support::ReadFile(settings);
  DWORD same = 0xFFFFFFFF;
  {
    TypedKeys keys;
    ASSERT_TRUE(keys.Type(L"Hemmelig9\rHemmelig9\r"));
    same = RunOnConsole(argv, console.Screen(), keys.Input());
  }
  // Everything is read back before any check, whose report would go to
  // this console too.
  for (int row = 0; row < 10; ++row) {
    shown += console.Row(row) + L"|";
  }
  EXPECT_EQ(differ, 1U);
  EXPECT_EQ(afterDiffer, "[Password]\r\nhash=gammel\r\n");
  EXPECT_NE(shown.find(L"Passord:"), std::wstring::npos) << platform::Narrow(shown);
  EXPECT_NE(shown.find(L"Gjenta passord:"), std::wstring::npos) << platform::Narrow(shown);
  EXPECT_NE(shown.find(L"the two passwords differ; nothing written"), std::wstring::npos)
      << platform::Narrow(shown);
  EXPECT_EQ(shown.find(L"Hemmelig"), std::wstring::npos) << "echoed: " << platform::Narrow(shown);
  EXPECT_EQ(same, 0U);
  EXPECT_EQ(testing_support::ReadFile(settings), "[Password]\r\nhash=euAyoz2jBu2IccPQEo4Sfw==\r\n");
}

}  // namespace
