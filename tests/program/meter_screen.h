// What the console build's progress meter drew on a terminal, read back as
// a screen, and the fixture of the meter's cases.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace meter_tests {

using testing_support::ProcessOptions;
using testing_support::TempDir;

// The screen a terminal shows after `bytes`, for the little the meter and
// the program write: printable characters, CR and LF. Anything else fails.
inline std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else {
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte on the terminal";
      std::string& row = rows.back();
      if (row.size() <= column) {
        row.resize(column + 1, ' ');
      }
      row[column++] = c;
    }
  }
  return rows;
}

inline bool IsBlank(const std::vector<std::string>& screen) {
  return screen.size() == 1 && screen[0].find_first_not_of(' ') == std::string::npos;
}

// The distinct meter lines that were drawn.
inline std::set<std::string> MeterLines(const std::string& bytes) {
  static const std::regex line(
      R"(\r( {0,2}\d{1,3}%  \d+\.\d of \d+\.\d MiB  \d+\.\d MiB/s  (?:(?:\d+:)?\d+:\d\d|--:--) left))");
  std::set<std::string> lines;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) {
    lines.insert(it->str(1));
  }
  return lines;
}

class ProgressMeterCliTest : public ::testing::Test {
 protected:
  std::vector<std::string> Lomre(const std::vector<std::string>& args) {
    return testing_support::LomreArgv(args);
  }
  ProcessOptions Options(const std::vector<std::string>& env = {}) {
    ProcessOptions options;
    options.workingDir = work_.path();
    options.extraEnv = env;
    options.extraEnv.push_back("TMPDIR=" + tmp_.path());
    return options;
  }

  TempDir work_;
  TempDir tmp_;
};

}  // namespace meter_tests
