// DOS date and time words as ZIP archives store them, from and to local time.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The time and date word stored when a time cannot be converted.
inline constexpr std::uint32_t kInvalidDosDateTime = 0xFFFFFFFF;

// Local time of `unixSeconds` as a DOS word: date in the high 16 bits, time in
// the low 16 bits, seconds rounded down to two. Times outside the years 1980
// to 2107 give kInvalidDosDateTime.
std::uint32_t UnixToDosDateTime(std::int64_t unixSeconds);

// The date and time that a DOS word names, field by field.
struct DosFields {
  int year;    // 1980 to 2107
  int month;   // 1 to 12
  int day;     // 1 to the month's last day
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 58, even
};

// The fields of a DOS word; empty when the word names no valid date and
// time (a month of 0 or past 12, a day of 0 or past the month's end, an hour,
// minute or second out of range). Reads no time zone.
std::optional<DosFields> DecodeDosDateTime(std::uint32_t dosDateTime);

// The moment that a DOS word names, read as local time. Empty when the word
// names no valid date and time.
std::optional<std::int64_t> DosDateTimeToUnix(std::uint32_t dosDateTime);

}  // namespace platform
