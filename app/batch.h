// The console build's command line: reads the options, checks them, runs one
// job and turns its outcome into the process exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "jobs/job_result.h"

namespace app {

// Exit codes of the console build.
enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 1,  // no mode, empty password, or an unhandled failure
  kExitJobFailed = 2,
  kExitNoCipher = 3,
  kExitIllegalOption = 4,
  kExitMissingFile = 5,
};

// `args` are the words after the program name. Messages go to `out`, each
// as one write, flushed at once; unhandled failures are described on `err`.
int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             const jobs::JobServices& services = {});

}  // namespace app
