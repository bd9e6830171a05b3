// Unpredictable numbers for names of files that must not clash with others.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A number from a generator seeded by the system's random source, one
// generator per thread.
std::uint64_t RandomNumber();

// A fresh name for a temporary file beside its target (".~lomre" and 16
// random hexadecimal digits, ".tmp").
std::string TemporaryFileName();
// The temporary file name that holds `number` as its 16 digits, so that a
// list of many such names can keep 8 bytes for each.
std::string TemporaryFileName(std::uint64_t number);

}  // namespace platform
