// DOS date and time words to and from local time.
#include "platform/dos_time.h"

#include <ctime>

#include "platform/local_time.h"

namespace platform {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::uint32_t UnixToDosDateTime(std::int64_t unixSeconds) {
  const std::optional<std::tm> local = LocalTimeOf(unixSeconds);
  if (!local) {
    return kInvalidDosDateTime;
  }
  const int year = local->tm_year + 1900;
  if (year < kFirstYear || year > kLastYear) {
    return kInvalidDosDateTime;
  }
  // A leap second (tm_sec 60) is kept at 58, the last even second.
  const int second = local->tm_sec > 59 ? 59 : local->tm_sec;
  const auto date = static_cast<std::uint32_t>(((year - kFirstYear) << 9) |
                                               ((local->tm_mon + 1) << 5) | local->tm_mday);
  const auto time =
      static_cast<std::uint32_t>((local->tm_hour << 11) | (local->tm_min << 5) | (second / 2));
  return (date << 16) | time;
}

std::optional<std::int64_t> DosDateTimeToUnix(std::uint32_t dosDateTime) {
  const std::uint32_t date = dosDateTime >> 16;
  const std::uint32_t time = dosDateTime & 0xFFFF;
  const int year = kFirstYear + static_cast<int>(date >> 9);
  const int month = static_cast<int>((date >> 5) & 0x0F);
  const int day = static_cast<int>(date & 0x1F);
  const int hour = static_cast<int>(time >> 11);
  const int minute = static_cast<int>((time >> 5) & 0x3F);
  const int second = static_cast<int>(time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return MomentOfLocalTime(local);
}

}  // namespace platform
