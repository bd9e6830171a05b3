// Local time by the C library's time zone rules.
#include "platform/local_time.h"

#include <limits>

namespace platform {

std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::optional<std::tm> LocalTimeOf(std::int64_t unixSeconds) {
  if (unixSeconds < std::numeric_limits<std::time_t>::min() ||
      unixSeconds > std::numeric_limits<std::time_t>::max()) {
    return std::nullopt;
  }
  const auto seconds = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    return std::nullopt;
  }
  return local;
}

std::optional<std::int64_t> MomentOfLocalTime(const std::tm& local) {
  std::tm fields{};
  fields.tm_year = local.tm_year;
  fields.tm_mon = local.tm_mon;
  fields.tm_mday = local.tm_mday;
  fields.tm_hour = local.tm_hour;
  fields.tm_min = local.tm_min;
  fields.tm_sec = local.tm_sec;
  fields.tm_isdst = -1;  // let the time zone rules decide
  const std::time_t result = mktime(&fields);
  if (result == static_cast<std::time_t>(-1)) {
    // -1 is also a valid moment (one second before the epoch); the callers'
    // times never name it, so here it always means failure.
    return std::nullopt;
  }
  return static_cast<std::int64_t>(result);
}

}  // namespace platform
