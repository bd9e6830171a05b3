// A fixture for the tests whose code may use the temporary folder: tmp_
// stands in for it and must be empty again when the test ends, for nothing
// is to be left there; work_ is the test's own scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

class TmpdirTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(ListFolder(tmp_.path()), std::vector<std::string>{}) << "left in the temp folder";
  }

  // Options for a process whose temporary folder is tmp_.
  ProcessOptions TmpdirOptions() const {
    ProcessOptions options;
    options.extraEnv = {"TMPDIR=" + tmp_.path()};
    return options;
  }

  TempDir tmp_;
  TempDir work_;
};

}  // namespace testing_support
