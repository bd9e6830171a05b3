// The progress bar's figures.
#include "jobs/progress_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jobs {

namespace {
// Turns byte counts and elapsed seconds into a percentage, a rate and a time left, and formats
// such a time as clock text.
constexpr double kMiB = 1024.0 * 1024.0;
}

ProgressFigures FiguresOf(std::uint64_t done, std::uint64_t total, double seconds) {
  ProgressFigures figures;
  figures.mibPerSecond = seconds > 0 ? static_cast<double>(done) / kMiB / seconds : 0.0;
  if (total == 0) {
    return figures;
  }
  // A count beyond the total is held to it, so the unsigned subtraction for the time left cannot
  // wrap.
  const std::uint64_t shown = std::min(done, total);
  figures.percent = std::min(
      100U, static_cast<unsigned>(static_cast<double>(shown) * 100.0 / static_cast<double>(total)));
  if (figures.mibPerSecond > 0) {
    figures.secondsLeft = static_cast<double>(total - shown) / kMiB / figures.mibPerSecond;
  }
  return figures;
}

std::string ClockText(std::optional<double> seconds) {
  // The negated test also catches NaN, which fails every comparison.
  if (!seconds || !(*seconds >= 0) || *seconds > 99.0 * 3600) {
    return "--:--";
  }
  // Rounding before the split makes 59.6 read 1:00, not 0:60.
  const auto whole = static_cast<unsigned long>(std::lround(*seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace jobs
