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

// The moment that a DOS word names, read as local time. Empty when the word
// names no valid date and time.
std::optional<std::int64_t> DosDateTimeToUnix(std::uint32_t dosDateTime);

}  // namespace platform
