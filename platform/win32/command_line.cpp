// Finds the secret values in a command line by splitting it as the C
// runtime does.
#include "platform/win32/command_line.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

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

std::size_t SecretValueStart(std::wstring_view argument, IsSecretOption isSecret) {
  const std::size_t equals = argument.find(L'=');
  if (equals == std::wstring_view::npos || !isSecret(Narrow(argument.substr(0, equals)))) {
    return std::wstring_view::npos;
  }
  return equals + 1;
}

void HideSecretsInCommandLine(std::wstring& line, int argc, const wchar_t* const* argv,
                              IsSecretOption isSecret) {
  const std::vector<SplitArgument> split = SplitCommandLine(line);
  bool same = split.size() == static_cast<std::size_t>(argc > 0 ? argc : 0);
  for (std::size_t i = 1; same && i < split.size(); ++i) {
    same = split[i].text == argv[i];
  }
  if (!same) {
    // Safe rather than neat: a split that went otherwise than the runtime's
    // cannot tell where a secret is.
    const std::size_t nameEnd =
        split.empty() || split[0].from.empty() ? 0 : split[0].from.back() + 1;
    for (std::size_t i = nameEnd; i < line.size(); ++i) {
      line[i] = L' ';
    }
    return;
  }
  for (std::size_t i = 1; i < split.size(); ++i) {
    const std::size_t value = SecretValueStart(std::wstring_view(split[i].text), isSecret);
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

}  // namespace platform
