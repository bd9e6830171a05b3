// Entry of the console build: always the batch command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_scrub.h"
#include "app/batch.h"
#include "platform/interrupt_cleanup.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "platform/starting_descriptors.h"
#include "platform/thread_start.h"

namespace {

// The descriptors the program was given noted, the closed standard ones
// filled, and the interrupt cleanup in place, in that order: before anything
// opens a descriptor of its own. False, with the reason on standard error,
// when the program cannot run.
bool PrepareProcess() {
  platform::RecordStartingDescriptors();
  if (!platform::FillClosedStandardDescriptors()) {
    return false;
  }
  try {
    platform::InstallInterruptCleanup();
  } catch (const platform::EThreadStart& failure) {
    std::fprintf(stderr, "%s\r\n", failure.what());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareProcess()) {
    return app::kExitUsage;
  }
  platform::KeepStandardStreamBytes();
  // As UTF-8 on every system, so a password is the same text, and makes the
  // same key, wherever it is typed.
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  app::HidePasswordArguments(argc, argv);
  return app::RunBatch(args, stdout, stderr);
}
