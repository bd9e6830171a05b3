// One form for the tests that cannot run on every system: the test skips,
// and GoogleTest shows what it needs that the system lacks.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// True when the tests were built for Windows (and run there or under Wine).
bool RunningOnWindows();

// True when the process runs under Wine rather than on Windows itself.
bool RunningUnderWine();

// The short (8.3) name Windows gives the file at `path` (the last part
// only); empty where the file has none, and always on POSIX systems.
std::string ShortNameOf(const std::string& path);

}  // namespace testing_support

// Skips the rest of the test on Windows: `reason` says what it needs.
#define LOMRE_SKIP_ON_WINDOWS(reason)           \
  if (!::testing_support::RunningOnWindows()) { \
  } else                                        \
    GTEST_SKIP() << "needs POSIX: " << (reason)
// For tests whose reference is a program that only Linux has here (Info-ZIP,
// `openssl enc`, Python, /bin/sh): inside Wine no Linux program can be
// started.
#define LOMRE_SKIP_LINUX_PEER()                 \
  if (!::testing_support::RunningOnWindows()) { \
  } else                                        \
    GTEST_SKIP() << "runs a Linux peer; the interop check covers Linux/Windows"
