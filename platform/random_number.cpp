// Unpredictable numbers for names that must not clash.
#include "platform/random_number.h"

#include <random>

namespace platform {

std::uint64_t RandomNumber() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

}  // namespace platform
