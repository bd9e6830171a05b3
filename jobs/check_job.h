// Checks a container without opening it: every entry is decoded and its
// size and CRC-32 compared, and nothing is written anywhere.
#pragma once

#include <string>

#include "jobs/job_result.h"

namespace jobs {

// Done when the archive has at least one entry and every entry passes;
// Failed for a wrong password, a damaged container or an entry that does not
// pass; CipherUnavailable when the cipher component cannot be made. Progress
// goes to services.progress (compressed bytes read of those in all).
// Failures that are not the container's (its file cannot be read) are
// raised.
JobResult TestContainer(const std::string& password, const std::string& containerFile,
                        const JobServices& services = {});

}  // namespace jobs
