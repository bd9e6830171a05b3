#include "jobs/job_messages.h"

#include "crypto/crypt_component.h"

namespace jobs {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text += kMessageLineBreak;
    }
    text += lines[i];
  }
  return text;
}

std::string CipherUnavailableMessage() { return kCipherUnavailableMessage; }

}  // namespace jobs
