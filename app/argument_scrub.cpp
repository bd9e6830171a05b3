// Overwrites the password in the process's own argument list.
#include "app/argument_scrub.h"

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/ascii_case.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>
#endif

namespace app {

namespace {

// Where a "-password" argument's value starts: past the first "=", when the
// key before it (as the option loop reads it) is "-password" in any letter
// case; npos for any other argument.
template <typename Char>
std::size_t PasswordValueStart(std::basic_string_view<Char> text) {
  constexpr std::string_view kKey = "-password";
  const std::size_t equals = text.find(Char('='));
  if (equals != kKey.size()) {
    return std::string_view::npos;
  }
  std::string key;
  for (std::size_t i = 0; i < equals; ++i) {
    const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
    // Only ASCII can spell the key.
    if (c > 0x7F) {
      return std::string_view::npos;
    }
    key.push_back(static_cast<char>(c));
  }
  return platform::EqualsIgnoringAsciiCase(key, kKey) ? equals + 1 : std::string_view::npos;
}

}  // namespace

void HidePasswordArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    const std::size_t length = std::strlen(arg);
    const std::size_t value = PasswordValueStart(std::string_view(arg, length));
    if (value != std::string_view::npos) {
      std::memset(arg + value, 0, length - value);
    }
  }
}

#ifdef _WIN32

namespace {

// One argument of a command line: its text, and for each of its characters
// the place in the line it came from.
struct SplitArgument {
  std::wstring text;
  std::vector<std::size_t> from;
};

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

// Splits `line` as the C runtime does for main's arguments: the program's
// name ends at the next space, or inside quotes at the closing quote; in the
// other arguments 2n backslashes and a quote give n backslashes and open or
// close a quoted part, 2n+1 backslashes and a quote give n backslashes and a
// quote, two quotes inside a quoted part give one quote, and other
// backslashes stand for themselves.
std::vector<SplitArgument> SplitCommandLine(std::wstring_view line) {
  std::vector<SplitArgument> args;
  std::size_t pos = 0;
  SplitArgument name;
  const bool quotedName = !line.empty() && line[0] == L'"';
  if (quotedName) {
    ++pos;
  }
  while (pos < line.size() && (quotedName ? line[pos] != L'"' : !IsSpace(line[pos]))) {
    name.text += line[pos];
    name.from.push_back(pos);
    ++pos;
  }
  if (quotedName && pos < line.size()) {
    ++pos;
  }
  args.push_back(std::move(name));
  for (;;) {
    while (pos < line.size() && IsSpace(line[pos])) {
      ++pos;
    }
    if (pos >= line.size()) {
      break;
    }
    SplitArgument arg;
    bool quoted = false;
    while (pos < line.size() && (quoted || !IsSpace(line[pos]))) {
      std::size_t backslashes = 0;
      while (pos + backslashes < line.size() && line[pos + backslashes] == L'\\') {
        ++backslashes;
      }
      if (backslashes > 0) {
        const bool beforeQuote = pos + backslashes < line.size() && line[pos + backslashes] == L'"';
        const std::size_t kept = beforeQuote ? backslashes / 2 : backslashes;
        for (std::size_t i = 0; i < kept; ++i) {
          arg.text += L'\\';
          arg.from.push_back(pos + (beforeQuote ? 2 * i + 1 : i));
        }
        pos += backslashes;
        if (beforeQuote && backslashes % 2 == 1) {
          arg.text += L'"';
          arg.from.push_back(pos);
          ++pos;
        }
        continue;
      }
      if (line[pos] == L'"') {
        if (quoted && pos + 1 < line.size() && line[pos + 1] == L'"') {
          arg.text += L'"';
          arg.from.push_back(pos + 1);
          pos += 2;
          continue;
        }
        quoted = !quoted;
        ++pos;
        continue;
      }
      arg.text += line[pos];
      arg.from.push_back(pos);
      ++pos;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

void HidePasswordInCommandLine(std::wstring& line, int argc, const wchar_t* const* argv) {
  const std::vector<SplitArgument> split = SplitCommandLine(line);
  bool same = split.size() == static_cast<std::size_t>(argc > 0 ? argc : 0);
  for (std::size_t i = 1; same && i < split.size(); ++i) {
    same = split[i].text == argv[i];
  }
  if (!same) {
    // Safe rather than neat: a split that went otherwise than the runtime's
    // cannot tell where the password is.
    const std::size_t nameEnd =
        split.empty() || split[0].from.empty() ? 0 : split[0].from.back() + 1;
    for (std::size_t i = nameEnd; i < line.size(); ++i) {
      line[i] = L' ';
    }
    return;
  }
  for (std::size_t i = 1; i < split.size(); ++i) {
    const std::size_t value = PasswordValueStart(std::wstring_view(split[i].text));
    if (value == std::wstring_view::npos || value >= split[i].text.size()) {
      continue;
    }
    // Every character that made the value, and the escaping backslashes
    // among them; the quotes that group the words stay.
    const std::size_t first = split[i].from[value];
    const std::size_t last = split[i].from.back();
    for (std::size_t p = first; p <= last; ++p) {
      if (line[p] != L'"' ||
          std::find(split[i].from.begin(), split[i].from.end(), p) != split[i].from.end()) {
        line[p] = L' ';
      }
    }
  }
}

void HidePasswordArguments(int argc, wchar_t** argv) {
  // The text other processes read: the process's own command line, in place.
  wchar_t* const commandLine = ::GetCommandLineW();
  if (commandLine != nullptr) {
    std::wstring line(commandLine);
    HidePasswordInCommandLine(line, argc, argv);
    std::wmemcpy(commandLine, line.data(), line.size());
  }
  for (int i = 1; i < argc; ++i) {
    wchar_t* arg = argv[i];
    const std::size_t length = std::wcslen(arg);
    const std::size_t value = PasswordValueStart(std::wstring_view(arg, length));
    if (value != std::wstring_view::npos) {
      std::wmemset(arg + value, L'\0', length - value);
    }
  }
}

#endif

}  // namespace app
