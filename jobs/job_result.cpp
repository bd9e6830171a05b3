// The checks and the cipher component every job starts with.
#include "jobs/job_result.h"

#include <stdexcept>

namespace jobs {

void RequirePromptsWhenInteractive(bool interactive, const JobServices& services) {
  if (interactive && services.prompts == nullptr) {
    throw std::invalid_argument("An interactive job needs prompts");
  }
}

std::unique_ptr<crypto::ICryptComponent> MakeCryptComponent(const JobServices& services) {
  return services.cryptFactory ? services.cryptFactory() : crypto::CreateCryptComponent();
}

}  // namespace jobs
