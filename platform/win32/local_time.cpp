// Local time by Windows' own time zone rules: the zone the system is set to,
// with its rule for summer time.
#include "platform/local_time.h"

#include <windows.h>

#include "platform/calendar.h"

namespace platform {

namespace {

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
// The last second FILETIME holds: 0x7FFFFFFFFFFFFFFF ticks.
constexpr std::int64_t kLastSecond = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970;

std::int64_t TicksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t ticks) {
  const auto bits = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(bits & 0xFFFFFFFF), static_cast<DWORD>(bits >> 32)};
}

// Seconds since 1970 of a SYSTEMTIME, read as if it were UTC.
std::optional<std::int64_t> SecondsOf(const SYSTEMTIME& time) {
  FILETIME ticks{};
  if (::SystemTimeToFileTime(&time, &ticks) == FALSE) {
    return std::nullopt;
  }
  return TicksOf(ticks) / kTicksPerSecond - kSecondsFrom1601To1970;
}

int DayOfYear(int year, int month, int day) {
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kDaysBefore[month - 1] + day - 1 + (IsLeapYear(year) && month > 2 ? 1 : 0);
}

}  // namespace

std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  return LocalTimeOf(static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(moment)))
      .value_or(std::tm{});
}

std::optional<std::tm> LocalTimeOf(std::int64_t unixSeconds) {
  if (unixSeconds < -kSecondsFrom1601To1970 || unixSeconds > kLastSecond) {
    return std::nullopt;
  }
  const FILETIME utcTicks = FileTimeOf((unixSeconds + kSecondsFrom1601To1970) * kTicksPerSecond);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // Not FileTimeToLocalFileTime: that applies today's offset (summer or
  // winter) to every moment.
  if (::FileTimeToSystemTime(&utcTicks, &utc) == FALSE ||
      ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == FALSE) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> localSeconds = SecondsOf(local);
  if (!localSeconds) {
    return std::nullopt;
  }
  TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = ::GetTimeZoneInformation(&zone);
  const std::int64_t offsetMinutes = (*localSeconds - unixSeconds) / 60;
  std::tm fields{};
  fields.tm_year = local.wYear - 1900;
  fields.tm_mon = local.wMonth - 1;
  fields.tm_mday = local.wDay;
  fields.tm_hour = local.wHour;
  fields.tm_min = local.wMinute;
  fields.tm_sec = local.wSecond;
  fields.tm_yday = DayOfYear(local.wYear, local.wMonth, local.wDay);
  // 1970-01-01 was a Thursday; floor division for days before it.
  const std::int64_t day = (*localSeconds >= 0 ? *localSeconds : *localSeconds - 86399) / 86400;
  fields.tm_wday = static_cast<int>(((day + 4) % 7 + 7) % 7);
  fields.tm_isdst = zoneId != TIME_ZONE_ID_INVALID && zoneId != TIME_ZONE_ID_UNKNOWN &&
                            offsetMinutes != -(zone.Bias + zone.StandardBias)
                        ? 1
                        : 0;
  return fields;
}

std::optional<std::int64_t> MomentOfLocalTime(const std::tm& local) {
  const int year = local.tm_year + 1900;
  if (year < 1601 || year > 30827 || local.tm_mon < 0 || local.tm_mon > 11) {
    return std::nullopt;
  }
  SYSTEMTIME fields{};
  fields.wYear = static_cast<WORD>(year);
  fields.wMonth = static_cast<WORD>(local.tm_mon + 1);
  fields.wDay = static_cast<WORD>(local.tm_mday);
  fields.wHour = static_cast<WORD>(local.tm_hour);
  fields.wMinute = static_cast<WORD>(local.tm_min);
  fields.wSecond = static_cast<WORD>(local.tm_sec);
  const std::optional<std::int64_t> asIfUtc = SecondsOf(fields);
  TIME_ZONE_INFORMATION zone{};
  if (!asIfUtc || ::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) {
    return std::nullopt;
  }
  // Not TzSpecificLocalTimeToSystemTime: the hour that summer time skips and
  // the hour it names twice are read as winter time, as the C library reads
  // them on other systems; the local time that a candidate gives back
  // decides which offset holds.
  const auto names = [&](std::int64_t moment) {
    const std::optional<std::tm> back = LocalTimeOf(moment);
    return back && back->tm_year == local.tm_year && back->tm_mon == local.tm_mon &&
           back->tm_mday == local.tm_mday && back->tm_hour == local.tm_hour &&
           back->tm_min == local.tm_min && back->tm_sec == local.tm_sec;
  };
  const std::int64_t winter = *asIfUtc + std::int64_t{zone.Bias + zone.StandardBias} * 60;
  const std::int64_t summer = *asIfUtc + std::int64_t{zone.Bias + zone.DaylightBias} * 60;
  if (!names(winter) && names(summer)) {
    return summer;
  }
  return winter;
}

}  // namespace platform
