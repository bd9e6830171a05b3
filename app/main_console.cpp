// Entry of the console build: always the batch command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_scrub.h"
#include "app/batch.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/win32/wide_text.h"

// Windows hands the arguments over as UTF-16 (the build links with
// -municode); they become UTF-8, as everywhere else in the program, so a
// password is the same text, and makes the same key, as on other systems.
int wmain(int argc, wchar_t** argv) {
  // Before anything opens a descriptor of its own.
  if (!platform::FillClosedStandardDescriptors()) {
    return 1;
  }
  platform::InstallInterruptCleanup();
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

#endif
