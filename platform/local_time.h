// The broken-down local time of a moment, as the system's time zone gives it.
#pragma once

#include <chrono>
#include <ctime>

namespace platform {

std::tm LocalTime(std::chrono::system_clock::time_point moment);

}  // namespace platform
