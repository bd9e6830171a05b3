// The progress bar's text: whole percent, the rate with one decimal and a
// decimal comma, the time left as on a clock.
#include "window/progress_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgressTextTest, PercentRateAndTimeLeftWithADecimalComma) {
  struct Case {
    jobs::ProgressFigures figures;
    std::string text;
  };
  const Case cases[] = {
      {{42, 12.34, 9.2}, "42 %  12,3 MiB/s  0:09 igjen"},
      {{100, 250.0, 0.0}, "100 %  250,0 MiB/s  0:00 igjen"},
      {{0, 0.0, std::nullopt}, "0 %  0,0 MiB/s  --:-- igjen"},
      {{7, 0.06, 3723.0}, "7 %  0,1 MiB/s  1:02:03 igjen"},
      {{std::nullopt, 1.5, std::nullopt}, "1,5 MiB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window::ProgressText(c.figures), c.text);
  }
}

}  // namespace
