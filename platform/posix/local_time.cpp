// The broken-down local time of a moment.
#include "platform/local_time.h"

namespace platform {

std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace platform
