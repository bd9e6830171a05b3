// Unpredictable numbers for names that must not clash.
#include "platform/random_number.h"

#include <cstdio>
#include <random>

namespace platform {

std::uint64_t RandomNumber() {
  // Seeded on a thread's first call; with one state per thread, no lock is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

std::string TemporaryFileName() { return TemporaryFileName(RandomNumber()); }

std::string TemporaryFileName(std::uint64_t number) {
  // Sixteen digits and the terminating zero; 255 becomes 00000000000000ff.
  char text[17] = {};
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(number));
  return std::string(".~lomre") + text + ".tmp";
}

}  // namespace platform
