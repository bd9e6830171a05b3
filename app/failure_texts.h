// The console build's one table of failure texts: the single English line
// on standard error that says what failed and why, naming the file.
#pragma once

#include <exception>
#include <string>
#include <system_error>

#include "jobs/job_result.h"

namespace app {

// What the run was doing when it failed; gives the line its verb.
enum class Task { Seal, Open, Check, List };

// "lomre: " + what failed and why + CR LF, for a job that did not finish.
std::string FailureLine(Task task, const jobs::JobFailure& failure);

// The same for a failure that no job handled (the run ends with exit code
// 1): a full disk while extracting names the file and the cause; anything
// else is described by its own text.
std::string UnhandledFailureLine(const std::exception& failure);

// A system error in words, the same on every system for the common ones.
std::string CauseText(const std::error_code& code);

}  // namespace app
