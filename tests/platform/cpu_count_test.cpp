// The CPUs a process may use: its affinity mask capped by a CPU quota, read
// from a handed-in mask and from trees of control-group files.
#include "platform/cpu_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace {

using platform::CpuLimits;
using testing_support::TempDir;
using testing_support::WriteFile;

// The limits are the mask's CPU count, the machine's count and the quota, in that order; 0 or
// nullopt means unknown.
TEST(CpuCount, TheMaskCappedByTheQuotaAndAtLeastOne) {
  struct Case {
    const char* label;
    CpuLimits limits;
    unsigned expected;
  };
  // A fractional quota is rounded up, so 1.5 gives 2 and 0.5 gives 1. It only lowers the mask's
  // count: 10 CPUs of quota with 4 in the mask stay 4.
  const Case cases[] = {
      {"taskset -c 0,1 on 15 cores", {2, 15, std::nullopt}, 2},
      {"no mask known", {0, 15, std::nullopt}, 15},
      {"a quota of two CPUs", {8, 16, 2.0}, 2},
      {"a quota of one and a half", {8, 16, 1.5}, 2},
      {"a quota of half a CPU", {8, 16, 0.5}, 1},
      {"a quota above the mask", {4, 16, 10.0}, 4},
      {"a quota and nothing else", {0, 0, 3.0}, 3},
      {"nothing known", {0, 0, std::nullopt}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CpusToUse(c.limits), c.expected) << c.label;
  }
}

TEST(CpuCount, ControlGroupFilesGiveTheQuota) {
  // Quota and period are both in microseconds, and their ratio is the CPU count: 200000 / 100000 =
  // 2.0. "max" here, and -1 in the version 1 files, mean no limit.
  EXPECT_EQ(platform::CgroupV2Quota("max 100000\n"), std::nullopt);
  EXPECT_EQ(platform::CgroupV2Quota("200000 100000\n"), 2.0);
  EXPECT_EQ(platform::CgroupV2Quota("50000 100000"), 0.5);
  // Text that cannot be parsed, or is empty as below, counts as no quota and not as a quota of
  // zero.
  EXPECT_EQ(platform::CgroupV2Quota("garbage"), std::nullopt);
  EXPECT_EQ(platform::CgroupV1Quota("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(platform::CgroupV1Quota("300000\n", "100000\n"), 3.0);
  EXPECT_EQ(platform::CgroupV1Quota("", "100000"), std::nullopt);
}

// A fake /sys/fs/cgroup: the tightest quota of the group and the groups
// above it counts; a container that sees its own group as the root reads
// the root's.
TEST(CpuCount, TheTightestQuotaOfTheGroupAndItsParents) {
  TempDir root;
  std::filesystem::create_directories(root / "user.slice/job");
  WriteFile(root / "cpu.max", "max 100000\n");
  WriteFile(root / "user.slice/cpu.max", "150000 100000\n");
  WriteFile(root / "user.slice/job/cpu.max", "max 100000\n");
  // The job's own file sets no limit, so the 1.5 comes from user.slice above it.
  EXPECT_EQ(platform::CgroupQuota(root.path(), "0::/user.slice/job\n"), 1.5);
  // From the root only the root's file counts; the quota of a group further down does not apply.
  EXPECT_EQ(platform::CgroupQuota(root.path(), "0::/\n"), std::nullopt);

  // No docker/4f2a folder exists under this root, so the path in the process's list leads nowhere
  // and the root's own file has to give the answer.
  TempDir container;
  WriteFile(container / "cpu.max", "200000 100000\n");
  EXPECT_EQ(platform::CgroupQuota(container.path(), "0::/docker/4f2a\n"), 2.0);

  TempDir v1;
  std::filesystem::create_directories(v1 / "cpu,cpuacct/docker/4f2a");
  std::filesystem::create_directories(v1 / "memory");
  WriteFile(v1 / "cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
  WriteFile(v1 / "cpu,cpuacct/cpu.cfs_period_us", "100000\n");
  WriteFile(v1 / "cpu,cpuacct/docker/4f2a/cpu.cfs_quota_us", "250000\n");
  WriteFile(v1 / "cpu,cpuacct/docker/4f2a/cpu.cfs_period_us", "100000\n");
  // The memory line comes first and has the same path, so the reader must pick the line whose
  // controllers include cpu. The folder is named after that line's whole controller list,
  // "cpu,cpuacct".
  const char* self = "12:memory:/docker/4f2a\n4:cpu,cpuacct:/docker/4f2a\n1:name=systemd:/\n";
  EXPECT_EQ(platform::CgroupQuota(v1.path(), self), 2.5);
  CpuLimits limits;
  limits.affinity = 15;
  limits.quota = platform::CgroupQuota(v1.path(), self);
  // 2.5 is rounded up to 3, which is below the 15 CPUs of the mask.
  EXPECT_EQ(platform::CpusToUse(limits), 3U);
}

}  // namespace
