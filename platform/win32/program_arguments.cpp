// The arguments as the C runtime split the command line into UTF-16, and
// the command line itself, which other processes read.
#include "platform/program_arguments.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/win32/command_line.h"
#include "platform/win32/wide_text.h"

// The C runtime's own split of the command line into UTF-16 arguments, as
// it makes it for a wmain(), and the two settings the startup code called
// it with (mingw-w64's runtime library defines them); its headers declare
// none of them.
extern "C" {
struct RuntimeStartupInfo {
  int newMode;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                   RuntimeStartupInfo* startupInfo);
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern int _dowildcard;
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern int _newmode;
}

namespace platform {

namespace {

struct WideArguments {
  int count = 0;
  wchar_t** values = nullptr;  // null when the runtime could not make them
};

// The runtime's UTF-16 arguments: made on the first call, with the settings
// of the startup code's own call, so that those stay as they were, and kept
// by the runtime for the life of the process, so that every call sees the
// same copy.
WideArguments RuntimeWideArguments() {
  static const WideArguments arguments = [] {
    WideArguments made;
    wchar_t** environment = nullptr;
    RuntimeStartupInfo startupInfo{_newmode};
    if (__wgetmainargs(&made.count, &made.values, &environment, _dowildcard, &startupInfo) != 0 ||
        made.values == nullptr) {
      return WideArguments{};
    }
    return made;
  }();
  return arguments;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  const WideArguments wide = RuntimeWideArguments();
  if (wide.values == nullptr) {
    // The runtime could not make them (out of memory): main's own.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
      args.emplace_back(argv[i]);
    }
    return args;
  }
  std::vector<std::string> args;
  args.reserve(wide.count > 0 ? static_cast<std::size_t>(wide.count - 1) : 0);
  for (int i = 1; i < wide.count; ++i) {
    args.push_back(Narrow(wide.values[i]));
  }
  return args;
}

void HideSecretOptions(int argc, char** argv, IsSecretOption isSecret) {
  ZeroSecretValues(argc, argv, isSecret);
  const WideArguments wide = RuntimeWideArguments();
  // The text other processes read: the process's own command line, in place.
  wchar_t* const commandLine = ::GetCommandLineW();
  if (commandLine != nullptr) {
    std::wstring line(commandLine);
    HideSecretsInCommandLine(line, wide.count, wide.values, isSecret);
    // Of the same length: its terminator stays where it is.
    std::copy(line.begin(), line.end(), commandLine);
  }
  for (int i = 1; i < wide.count; ++i) {
    wchar_t* arg = wide.values[i];
    const std::size_t length = std::wcslen(arg);
    const std::size_t value = SecretValueStart(std::wstring_view(arg, length), isSecret);
    if (value != std::wstring_view::npos) {
      std::wmemset(arg + value, L'\0', length - value);
    }
  }
}

}  // namespace platform
