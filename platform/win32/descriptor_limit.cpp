// The handles left for files: Windows has no small per-process limit.
#include "platform/descriptor_limit.h"

namespace platform {

// Handles from CreateFileW are limited only by the memory of the system's
// handle table (some sixteen million per process), so no job runs short;
// only the C runtime's descriptors have a small limit, and the platform
// layer opens none.
std::size_t SpareDescriptors() { return std::size_t{1} << 20; }

}  // namespace platform
