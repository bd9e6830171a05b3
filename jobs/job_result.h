// What a job reports back to its caller, and what it needs from it.
#pragma once

#include <functional>
#include <memory>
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
  Cancelled,          // the caller asked the job to stop; nothing it wrote is left
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Done;
  // What went wrong, in words a user can act on (empty on success).
  std::string detail;
};

// What the caller hands to a job besides its parameters.
struct JobServices {
  // Required when the job runs interactively; never used otherwise.
  interfaces::IPrompts* prompts = nullptr;
  interfaces::ProgressCallback progress;
  // Hears what the job turns to, where it does more than one thing.
  interfaces::PhaseCallback phase;
  // Asked after each progress report; true stops the job at that point,
  // with JobOutcome::Cancelled. Never asked when empty.
  std::function<bool()> cancelRequested;
  // Makes the cipher component; the OpenSSL one when empty.
  crypto::CryptFactory cryptFactory;
};

// Raises std::invalid_argument when an interactive job has no prompts: a
// fault of the caller, not of the user's input.
void RequirePromptsWhenInteractive(bool interactive, const JobServices& services);

// The progress callback a job hands down to its work: the caller's, then
// the question whether to stop, answered yes by raising
// interfaces::EStopRequested. Empty when the caller wants neither.
interfaces::ProgressCallback ReportedProgress(const JobServices& services);

// The cipher component from the services' factory, or the OpenSSL one;
// nullptr when it cannot be made.
std::unique_ptr<crypto::ICryptComponent> MakeCryptComponent(const JobServices& services);

}  // namespace jobs
