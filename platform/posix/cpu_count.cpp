// The process's CPU limits on Linux: sched_getaffinity and the control
// group's CPU quota.
#include "platform/cpu_count.h"

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace platform {

namespace {

unsigned AffinityCpus() {
#if defined(__linux__)
  // A mask large enough for any machine: the kernel refuses one smaller
  // than its own.
  for (std::size_t cpus = 1024; cpus <= 1U << 16; cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) {
      return 0;
    }
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const bool read = ::sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) {
      return static_cast<unsigned>(count);
    }
  }
#endif
  return 0;
}

}  // namespace

CpuLimits ReadCpuLimits() {
  CpuLimits limits;
  limits.affinity = AffinityCpus();
  limits.machine = std::thread::hardware_concurrency();
  std::ifstream self("/proc/self/cgroup", std::ios::binary);
  if (self) {
    const std::string text((std::istreambuf_iterator<char>(self)),
                           std::istreambuf_iterator<char>());
    limits.quota = CgroupQuota("/sys/fs/cgroup", text);
  }
  return limits;
}

}  // namespace platform
