// Progress reporting shared by the archive layer, the cipher and the jobs.
#pragma once

#include <cstdint>
#include <functional>

namespace interfaces {

// Called after each block of work with the bytes done so far and the bytes
// expected in all (0 when unknown). Runs on the calling thread.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace interfaces
