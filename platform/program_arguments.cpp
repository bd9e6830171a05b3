// Where a secret option's value starts, and main's own copy of it zeroed, on
// every system.
#include "platform/program_arguments.h"

#include <cstring>

namespace platform {

std::size_t SecretValueStart(std::string_view argument, IsSecretOption isSecret) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos || !isSecret(argument.substr(0, equals))) {
    return std::string_view::npos;
  }
  return equals + 1;
}

void ZeroSecretValues(int argc, char** argv, IsSecretOption isSecret) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    const std::size_t length = std::strlen(arg);
    const std::size_t value = SecretValueStart(std::string_view(arg, length), isSecret);
    if (value != std::string_view::npos) {
      std::memset(arg + value, 0, length - value);
    }
  }
}

}  // namespace platform
