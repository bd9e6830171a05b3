// Local time, as the system's time zone rules give it: a moment's
// broken-down local time, and the moment that a local time names.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace platform {

std::tm LocalTime(std::chrono::system_clock::time_point moment);

// The local time of `unixSeconds` (seconds since 1970 UTC). Empty when the
// system cannot convert it.
std::optional<std::tm> LocalTimeOf(std::int64_t unixSeconds);

// The moment, in seconds since 1970 UTC, that the local time `local` names
// (tm_year, tm_mon, tm_mday, tm_hour, tm_min and tm_sec of a valid date; the
// time zone rules decide whether summer time applies). Empty when the
// system cannot convert it.
std::optional<std::int64_t> MomentOfLocalTime(const std::tm& local);

}  // namespace platform
