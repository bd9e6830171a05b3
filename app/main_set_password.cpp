// Entry of lomre-set-password, the tool that installs the windowed build's
// password check.
#include <cstdio>
#include <string>
#include <vector>

#include "app/set_password.h"
#include "platform/executable_path.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "platform/starting_descriptors.h"

int main(int argc, char** argv) {
  platform::RecordStartingDescriptors();
  if (!platform::FillClosedStandardDescriptors()) {
    return app::kSetPasswordFailed;
  }
  platform::KeepStandardStreamBytes();
  // As UTF-8 on every system, so a path means the same wherever it is typed.
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  return app::RunSetPassword(args, platform::ExecutablePath(), stderr);
}
