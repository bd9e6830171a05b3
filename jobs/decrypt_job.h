// Opens a container: reads the archive in it through a decrypting view and
// extracts every entry into the target folder, all or nothing, replacing
// files of the same name.
#pragma once

#include <string>

#include "jobs/job_result.h"

namespace jobs {

// With `interactive` true the job warns about a locked file, asks before
// replacing existing files and shows its outcome through services.prompts.
// An empty `targetFolder` means the current folder. Failures that the job
// does not handle (a full disk) are raised, after the temporary files have
// been removed.
JobResult DecryptToFolder(const std::string& password, const std::string& containerFile,
                          const std::string& targetFolder, bool interactive,
                          const JobServices& services = {});

}  // namespace jobs
