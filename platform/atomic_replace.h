// The one step both systems replace a small file's content with: for the
// platform layer's own replace_file sources only.
#pragma once

#include <string>
#include <system_error>

#include "platform/atomic_file.h"

namespace platform {

// Writes `bytes` to a temporary file beside `target` (registered for
// interrupt cleanup), syncs it and renames it over `target`. A short write
// is a full disk. On failure the temporary file is gone and `target`
// untouched.
std::error_code WriteAndReplace(const std::string& target, const std::string& bytes,
                                AtomicFile::Visibility visibility);

}  // namespace platform
