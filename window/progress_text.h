// The text a window's progress bar shows for a running job, in the window's
// language: "42 %  12,3 MiB/s  0:09 igjen", or the rate alone while the
// total is not known.
#pragma once

#include <string>

#include "jobs/progress_figures.h"

namespace window {

std::string ProgressText(const jobs::ProgressFigures& figures);

}  // namespace window
