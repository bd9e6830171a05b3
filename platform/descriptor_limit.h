// How many more files this process may hold open at once.
#pragma once

#include <cstddef>

namespace platform {

// The descriptors still free under the process's limit (RLIMIT_NOFILE),
// counting those open now. A large number when there is no limit.
std::size_t SpareDescriptors();

}  // namespace platform
