// The checks and the cipher component every job starts with.
#include "jobs/job_result.h"

#include <stdexcept>

namespace jobs {

void RequirePromptsWhenInteractive(bool interactive, const JobServices& services) {
  if (interactive && services.prompts == nullptr) {
    throw std::invalid_argument("An interactive job needs prompts");
  }
}

interfaces::ProgressCallback ReportedProgress(const JobServices& services) {
  if (!services.cancelRequested) {
    return services.progress;
  }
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

}  // namespace jobs
