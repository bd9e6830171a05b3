// Unpredictable numbers for names of files that must not clash with others.
#pragma once

#include <cstdint>

namespace platform {

// A number from a generator seeded by the system's random source, one
// generator per thread.
std::uint64_t RandomNumber();

}  // namespace platform
