// The arguments as main() has them: other users read the very bytes of
// `argv` (/proc/PID/cmdline), so zeroing a value there hides it.
#include "platform/program_arguments.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  return args;
}

void HideSecretOptions(int argc, char** argv, IsSecretOption isSecret) {
  ZeroSecretValues(argc, argv, isSecret);
}

}  // namespace platform
