// Overwrites the password in the process's own argument list.
#include "app/argument_scrub.h"

#include <cstring>
#include <string_view>

#include "platform/ascii_case.h"

namespace app {

void HidePasswordArguments(int argc, char** argv) {
  constexpr std::string_view kKey = "-password";
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    const std::size_t length = std::strlen(arg);
    // The key is what stands before the first "=", as the option loop reads it.
    const std::string_view text(arg, length);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos ||
        !platform::EqualsIgnoringAsciiCase(text.substr(0, equals), kKey)) {
      continue;
    }
    std::memset(arg + equals + 1, 0, length - equals - 1);
  }
}

}  // namespace app
