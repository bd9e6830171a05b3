// The process's CPU limits on Windows: its affinity mask and the CPU rate
// limit of a job object it runs in.
#include "platform/cpu_count.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace platform {

CpuLimits ReadCpuLimits() {
  CpuLimits limits;
  limits.machine = std::thread::hardware_concurrency();
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    limits.affinity = static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  // The rate is in hundredths of a percent of the whole machine.
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  if (::QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                  nullptr) &&
      (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) != 0 && limits.machine > 0) {
    // Only a hard cap limits the threads' time; a weight shares it out.
    if ((rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) != 0 && rate.CpuRate > 0) {
      limits.quota = static_cast<double>(rate.CpuRate) / 10000.0 * limits.machine;
    }
  }
  return limits;
}

}  // namespace platform
