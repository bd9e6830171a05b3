// Entry of the console build: always the batch command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_scrub.h"
#include "app/batch.h"
#include "platform/interrupt_cleanup.h"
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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/win32/wide_text.h"

// Windows hands the arguments over as UTF-16 (the build links with
// -municode); they become UTF-8, as everywhere else in the program, so a
// password is the same text, and makes the same key, as on other systems.
int wmain(int argc, wchar_t** argv) {
  if (!PrepareProcess()) {
    return app::kExitUsage;
  }
  // The messages end in CR LF already; text mode would make that CR CR LF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    args.push_back(platform::Narrow(argv[i]));
  }
  app::HidePasswordArguments(argc, argv);
  return app::RunBatch(args, stdout, stderr);
}

#else

int main(int argc, char** argv) {
  if (!PrepareProcess()) {
    return app::kExitUsage;
  }
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  app::HidePasswordArguments(argc, argv);
  return app::RunBatch(args, stdout, stderr);
}

#endif
