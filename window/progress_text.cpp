// The progress bar's text.
#include "window/progress_text.h"

#include <array>
#include <charconv>

namespace window {

namespace {

// One decimal and a decimal comma, whatever the process's locale says.
std::string Rate(double mibPerSecond) {
  std::array<char, 32> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), mibPerSecond,
                                     std::chars_format::fixed, 1);
  std::string text(digits.data(), written.ptr);
  for (char& c : text) {
    if (c == '.') {
      c = ',';
    }
  }
  return text;
}

}  // namespace

std::string ProgressText(const jobs::ProgressFigures& figures) {
  std::string rate = Rate(figures.mibPerSecond) + " MiB/s";
  if (!figures.percent) {
    return rate;
  }
  return std::to_string(*figures.percent) + " %  " + rate + "  " +
         jobs::ClockText(figures.secondsLeft) + " igjen";
}

}  // namespace window
