// Seals a list of files into one container: the archive is packed straight
// through the cipher into a temporary file beside the target, which takes
// the target's place when it is complete. No unencrypted archive is ever
// written to a named file.
#pragma once

#include <string>
#include <vector>

#include "archive/pack_list.h"
#include "jobs/job_result.h"

namespace jobs {

// The entries of `fileList` (full paths joined by ";"), each looked at once:
// a caller that checks them before the job hands the job what it found.
std::vector<archive::ListEntry> LookAtFileList(const std::string& fileList);

// `fileList`: full paths joined by ";". With `interactive` true the outcome
// is also shown through services.prompts. The target must be a new name or
// an ordinary file its owner may write (a link is followed). Failures that
// the job does not handle are raised, after the temporary file has been
// removed.
JobResult EncryptFiles(const std::string& password, const std::string& fileList,
                       const std::string& targetFile, bool interactive,
                       const JobServices& services = {});

// The same job for a list that LookAtFileList has looked at: no name of it
// is looked at again before its file is opened.
JobResult EncryptFiles(const std::string& password, const std::vector<archive::ListEntry>& files,
                       const std::string& targetFile, bool interactive,
                       const JobServices& services = {});

// The same job for exactly one file, whose path is kept whole: the window
// passes what the user chose, and a ";" in a file name is no list separator.
JobResult EncryptFile(const std::string& password, const std::string& file,
                      const std::string& targetFile, bool interactive,
                      const JobServices& services = {});

}  // namespace jobs
