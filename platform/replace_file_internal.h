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

// Writes `bytes` over the existing file `target` and only then cuts it to
// length, so it is never empty on the way; for a file whose folder lets no
// new file in beside it. Without the guarantee of WriteAndReplace(): a
// failure halfway leaves the file part old, part new. False on failure.
bool WriteInPlace(const std::string& target, const std::string& bytes);

}  // namespace platform
