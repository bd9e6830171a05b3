// How many CPUs this process may really use: those of its affinity mask,
// capped by a CPU quota where its control group (Linux) or job object
// (Windows) sets one. The reading of each limit is split from the system
// calls, so that tests can hand in a mask or a tree of control-group files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What limits the CPUs of the process.
struct CpuLimits {
  unsigned affinity = 0;        // CPUs in the affinity mask; 0 when unknown
  unsigned machine = 0;         // CPUs of the machine; 0 when unknown
  std::optional<double> quota;  // CPU time allowed, in CPUs; none when unlimited
};

// The CPUs to use for `limits`: the affinity mask (else the machine),
// capped by the quota rounded up, at least 1.
unsigned CpusToUse(const CpuLimits& limits);

// The quota of cgroup v2's cpu.max ("max 100000" or "200000 100000");
// none when unlimited or unreadable.
std::optional<double> CgroupV2Quota(std::string_view cpuMax);
// The quota of cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us; none
// when the quota is -1 (unlimited) or either is unreadable.
std::optional<double> CgroupV1Quota(std::string_view quotaUs, std::string_view periodUs);

// The tightest quota over the process's control group and those above it,
// read from the control-group files under `root` (/sys/fs/cgroup), given
// the text of /proc/self/cgroup. A group's path that is not found under
// `root` (a container sees its own group as the root) is read at the root.
std::optional<double> CgroupQuota(const std::string& root, std::string_view selfCgroup);

// The limits of this process, read from the system.
CpuLimits ReadCpuLimits();

}  // namespace platform
