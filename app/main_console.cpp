// Entry of the console build: always the batch command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_scrub.h"
#include "app/batch.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything opens a descriptor of its own.
  if (!platform::FillClosedStandardDescriptors()) {
    return 1;
  }
  platform::InstallInterruptCleanup();
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  app::HidePasswordArguments(argc, argv);
  return app::RunBatch(args, stdout, stderr);
}
