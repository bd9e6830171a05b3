// The figures the window's progress bar shows for a running job, worked out
// without the window: whole percent, MiB per second and the time left,
// counted as the console's meter counts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jobs {

struct ProgressFigures {
  // Rounded down, so 100 only once everything is done; empty when the total
  // is not known.
  std::optional<unsigned> percent;
  double mibPerSecond = 0;
  // Empty while there is no rate to tell it by, or no total.
  std::optional<double> secondsLeft;
};

// For `done` of `total` bytes (0: unknown) after `seconds`.
ProgressFigures FiguresOf(std::uint64_t done, std::uint64_t total, double seconds);

// A time as a person reads it on a clock: "0:09", "12:34", "1:02:03"; past
// 99 hours, or unknown, "--:--".
std::string ClockText(std::optional<double> seconds);

}  // namespace jobs
