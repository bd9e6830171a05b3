// DOS date and time words to and from local time.
#include "platform/dos_time.h"

#include <ctime>

#include "platform/calendar.h"
#include "platform/local_time.h"

namespace platform {

namespace {

// The year field has seven bits counted from 1980, so the last year it can hold is 1980 + 127 =
// 2107.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

}  // namespace

std::uint32_t UnixToDosDateTime(std::int64_t unixSeconds) {
  const std::optional<std::tm> local = LocalTimeOf(unixSeconds);
  if (!local) {
    return kInvalidDosDateTime;
  }
  const int year = local->tm_year + 1900;
  // Checked before packing: an earlier year would make the shifted value negative, and 2108 would
  // give 128 << 9 = 65536, a bit that the final shift by 16 pushes out of the word.
  if (year < kFirstYear || year > kLastYear) {
    return kInvalidDosDateTime;
  }
  // A leap second (tm_sec 60) is kept at 58, the last even second.
  const int second = local->tm_sec > 59 ? 59 : local->tm_sec;
  // 15 March 2024 packs as 44 << 9 | 3 << 5 | 15 = 0x586F.
  const auto date = static_cast<std::uint32_t>(((year - kFirstYear) << 9) |
                                               ((local->tm_mon + 1) << 5) | local->tm_mday);
  // 13:45:31 packs as 13 << 11 | 45 << 5 | 15 = 0x6DAF, which decodes to 13:45:30.
  const auto time =
      static_cast<std::uint32_t>((local->tm_hour << 11) | (local->tm_min << 5) | (second / 2));
  return (date << 16) | time;
}

std::optional<DosFields> DecodeDosDateTime(std::uint32_t dosDateTime) {
  const std::uint32_t date = dosDateTime >> 16;
  const std::uint32_t time = dosDateTime & 0xFFFF;
  DosFields fields{};
  fields.year = kFirstYear + static_cast<int>(date >> 9);
  fields.month = static_cast<int>((date >> 5) & 0x0F);
  fields.day = static_cast<int>(date & 0x1F);
  fields.hour = static_cast<int>(time >> 11);
  fields.minute = static_cast<int>((time >> 5) & 0x3F);
  fields.second = static_cast<int>(time & 0x1F) * 2;
  // The bit fields can hold month 15, hour 31, minute 63 and second 62. The month is tested first,
  // so DaysInMonth only sees 1 to 12. kInvalidDosDateTime fails here too, with month 15.
  if (fields.month < 1 || fields.month > 12 || fields.day < 1 ||
      fields.day > DaysInMonth(fields.year, fields.month) || fields.hour > 23 ||
      fields.minute > 59 || fields.second > 59) {
    return std::nullopt;
  }
  return fields;
}

std::optional<std::int64_t> DosDateTimeToUnix(std::uint32_t dosDateTime) {
  const std::optional<DosFields> fields = DecodeDosDateTime(dosDateTime);
  if (!fields) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = fields->year - 1900;
  local.tm_mon = fields->month - 1;
  local.tm_mday = fields->day;
  local.tm_hour = fields->hour;
  local.tm_min = fields->minute;
  local.tm_sec = fields->second;
  return MomentOfLocalTime(local);
}

}  // namespace platform
