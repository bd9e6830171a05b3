// Progress reporting shared by the archive layer, the cipher and the jobs,
// and the one way a caller stops a job: through its progress callback.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace interfaces {

// Called after each block of work with the bytes done so far and the bytes
// expected in all (0 when unknown). Runs on the calling thread. A callback
// whose caller wants the work to stop raises EStopRequested.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

// What a job is busy with, for a person watching its progress: reading and
// compressing the files to seal, writing the container out (and waiting for
// the disk), checking a container, opening one.
enum class Phase { Sealing, Writing, Checking, Opening };
// Called when the phase changes. Runs on the calling thread.
using PhaseCallback = std::function<void(Phase phase)>;

// Raised from a progress callback when the caller asked the work to stop. It
// unwinds the work like any failure, so the temporary files and folders the
// work made go with it; the jobs turn it into their "cancelled" outcome.
class EStopRequested : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped at the caller's request"; }
};

}  // namespace interfaces
