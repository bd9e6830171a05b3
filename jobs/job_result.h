// What a job reports back to its caller, and what it needs from it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "archive/pack_list.h"
#include "crypto/crypt_component.h"
#include "interfaces/progress.h"
#include "interfaces/prompts.h"
#include "platform/write_target.h"

namespace jobs {

enum class JobOutcome {
  Done,               // container written, or archive extracted
  Failed,             // cipher step, archive test, packing or extraction failed
  CipherUnavailable,  // the cipher component could not be created
  Stopped,            // interactive only: the user declined, or a file stayed locked
  Cancelled,          // the caller asked the job to stop; nothing it wrote is left
};

// What failed and why, as facts rather than words, for a caller that says it
// in a language of its own (the console build speaks English, the window
// shows `JobResult::detail`).
enum class FailureKind {
  None,
  CipherUnavailable,
  Cipher,         // the cipher library failed
  WrongPassword,  // `file`: the container; or the container is damaged
  DamagedEntry,   // `file`: the container, an entry of which fails its check
  CannotRead,     // `file` could not be read, for `code`
  CannotWrite,    // `file` could not be written, for `code`
  TargetRefused,  // `file`: the container's target, which is `target`
  NothingToSeal,  // the list names no file
  NotPacked,      // `file` was left out of the seal because of `skip` (and `code`)
  SourceChanged,  // `file` changed while it was packed
  NotExtracted,   // `file` (a path in the target folder) cannot be created or replaced
  StillLocked,    // `file` stayed locked by another program
  Cancelled,      // the caller asked the job to stop
};

struct JobFailure {
  FailureKind kind = FailureKind::None;
  std::string file = {};
  std::error_code code = {};
  archive::SkipReason skip = archive::SkipReason::NotFound;
  platform::WriteTarget::Kind target = platform::WriteTarget::Kind::New;
  // How many more files failed the same way besides `file`.
  std::size_t others = 0;
};

struct JobResult {
  JobOutcome outcome = JobOutcome::Done;
  // What went wrong, in words a user of the window can act on (empty on
  // success).
  std::string detail = {};
  JobFailure failure = {};
};

// The failure a cipher error stands for, `file` the one it names when it
// names none of its own.
JobFailure FailureOf(const crypto::ECryptoError& error, const std::string& file);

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
  // Called on the calling thread about every jobs::kWaitBeat while the job
  // waits for the disk with nothing new to count (the container's sync and
  // rename at the end of a seal), so a window stays drawn and a meter moves.
  // Cancelling is not asked then: what it waits for finishes either way.
  std::function<void()> waiting;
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
