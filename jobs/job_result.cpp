// The checks and the cipher component every job starts with.
#include "jobs/job_result.h"

#include <stdexcept>

#include "crypto/crypto_error.h"

namespace jobs {

void RequirePromptsWhenInteractive(bool interactive, const JobServices& services) {
  // A null `prompts` passes when the job is not interactive, so code that runs in both modes must
  // check `interactive` before it uses the pointer.
  if (interactive && services.prompts == nullptr) {
    throw std::invalid_argument("An interactive job needs prompts");
  }
}

interfaces::ProgressCallback ReportedProgress(const JobServices& services) {
  if (!services.cancelRequested) {
    // The caller's callback is handed on as it is and may be empty, so whoever receives it must
    // test it before calling.
    return services.progress;
  }
  // The lambda holds copies of both functions, so it stays valid after `services` is gone.
  // Progress is reported before the question is asked, so the caller sees the count at which the
  // job stops. The exception then unwinds through the work that made the report.
  return [progress = services.progress, cancel = services.cancelRequested](std::uint64_t done,
                                                                           std::uint64_t total) {
    if (progress) {
      progress(done, total);
    }
    if (cancel()) {
      throw interfaces::EStopRequested();
    }
  };
}

std::unique_ptr<crypto::ICryptComponent> MakeCryptComponent(const JobServices& services) {
  return services.cryptFactory ? services.cryptFactory() : crypto::CreateCryptComponent();
}

JobFailure FailureOf(const crypto::ECryptoError& error, const std::string& file) {
  JobFailure failure;
  // The error's own file wins, since it names the file that really failed; `file` is only the
  // fallback.
  failure.file = error.file().empty() ? file : error.file();
  failure.code = error.code();
  switch (error.cause()) {
    case crypto::ECryptoError::Cause::Cipher:
      failure.kind = FailureKind::Cipher;
      break;
    case crypto::ECryptoError::Cause::CannotRead:
      failure.kind = FailureKind::CannotRead;
      break;
    case crypto::ECryptoError::Cause::CannotWrite:
      failure.kind = FailureKind::CannotWrite;
      break;
    case crypto::ECryptoError::Cause::WrongPassword:
      failure.kind = FailureKind::WrongPassword;
      break;
  }
  return failure;
}

}  // namespace jobs
