// The console build run as a real process, several at once from a POSIX
// shell.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../lomre_fixture.h"
#include "test_support.h"

using lomre_tests::Concat;
using lomre_tests::LomreTest;
using lomre_tests::Quote;
using testing_support::BuiltProgram;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunShell;
using testing_support::WriteFile;

namespace {

// Four runs seal and then four open, each with its own password, input, container and output
// folder. The random seeds 20 to 23 differ, so a run that picked up a neighbour's data would fail
// the comparison at the end.
TEST_F(LomreTest, FourRunsSideBySide) {
  // Each run in the background records its exit code in a file of its own.
  const std::string lomre = Quote(BuiltProgram("lomre"));
  // This is the only step that can give the script a failing exit code: a bare wait returns 0
  // whatever the jobs did, which is why the recorded codes are checked one by one.
  std::string script = Concat("cd ", Quote(work_.path()), " || exit 9\n");
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    WriteFile(work_ / ("f" + n + ".bin"), RandomBytes(300000, static_cast<std::uint32_t>(i) + 20));
    script += Concat("( ", lomre, " -encrypt -password=pw", n, " -files=f", n, ".bin -to_file=c", n,
                     ".orvlomre; echo $? > rc-enc", n, " ) &\n");
  }
  // The opening runs read the containers c0 to c3, so all four sealing runs must have ended first.
  script += "wait\n";
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    script += Concat("( ", lomre, " -decrypt -password=pw", n, " -file=c", n,
                     ".orvlomre -to_folder=out", n, "; echo $? > rc-dec", n, " ) &\n");
  }
  script += "wait\n";
  const ProcessResult r = RunShell(script, Options());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(ReadFile(work_ / ("rc-enc" + n)), "0\n") << n;
    EXPECT_EQ(ReadFile(work_ / ("rc-dec" + n)), "0\n") << n;
    EXPECT_TRUE(ReadFile(std::filesystem::path(work_ / ("out" + n)) / ("f" + n + ".bin")) ==
                RandomBytes(300000, static_cast<std::uint32_t>(i) + 20))
        << n;
  }
}

}  // namespace
