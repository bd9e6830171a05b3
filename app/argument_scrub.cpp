// Overwrites the password in the process's own argument list.
#include "app/argument_scrub.h"

#include <string_view>

#include "platform/ascii_case.h"
#include "platform/program_arguments.h"

namespace app {

namespace {

// The key before the "=", as the option loop reads it.
bool IsPasswordOption(std::string_view name) {
  return platform::EqualsIgnoringAsciiCase(name, "-password");
}

}  // namespace

void HidePasswordArguments(int argc, char** argv) {
  platform::HideSecretOptions(argc, argv, IsPasswordOption);
}

}  // namespace app
