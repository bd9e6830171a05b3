// Fresh temporary names, tried one after another until one is free: the one
// loop by which this program takes a name nobody has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/random_number.h"

namespace platform {

// With 64 random bits a taken name is already rare; this many in a row
// means something else is wrong.
inline constexpr int kFreshNameAttempts = 64;

// Calls `use` with a fresh number, whose name is TemporaryFileName(number),
// until it returns an outcome: `use` returns std::nullopt when the name was
// taken, so that another is tried, and otherwise what the caller is to
// hear. When every attempt found its name taken, file_exists.
template <typename Use>
std::error_code WithFreshNumber(Use&& use) {
  for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
    if (const std::optional<std::error_code> outcome = use(RandomNumber())) {
      return *outcome;
    }
  }
  return std::make_error_code(std::errc::file_exists);
}

// The same, handing `use` the fresh name itself.
template <typename Use>
std::error_code WithFreshName(Use&& use) {
  return WithFreshNumber([&use](std::uint64_t number) { return use(TemporaryFileName(number)); });
}

}  // namespace platform
