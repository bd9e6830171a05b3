// What a job reports back to its caller, and what it needs from it.
#pragma once

#include <string>

#include "crypto/crypt_component.h"
#include "interfaces/progress.h"
#include "interfaces/prompts.h"

namespace jobs {

enum class JobOutcome {
  Done,               // container written, or archive extracted
  Failed,             // cipher step, archive test, packing or extraction failed
  CipherUnavailable,  // the cipher component could not be created
  Stopped,            // interactive only: the user declined, or a file stayed locked
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Done;
  // What went wrong, in words a user can act on (empty on success).
  std::string detail;
};

// What the caller hands to a job besides its parameters.
struct JobServices {
  // Required when the job runs interactively; never used otherwise.
  IPrompts* prompts = nullptr;
  archive::ProgressCallback progress;
  // Makes the cipher component; the OpenSSL one when empty.
  CryptFactory cryptFactory;
};

}  // namespace jobs
