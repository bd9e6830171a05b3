// Progress reporting shared by the archive layer, the cipher and the jobs.
#pragma once

#include <cstdint>
#include <functional>

namespace interfaces {

// Called after each block of work with the bytes done so far and the bytes
// expected in all (0 when unknown). Runs on the calling thread.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

// What a job is busy with, for a person watching its progress: reading and
// compressing the files to seal, writing the container out (and waiting for
// the disk), checking a container, opening one.
enum class Phase { Sealing, Writing, Checking, Opening };
// Called when the phase changes. Runs on the calling thread.
using PhaseCallback = std::function<void(Phase phase)>;

}  // namespace interfaces
