#include "jobs/job_messages.h"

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

std::string CipherUnavailableMessage() {
  return JoinLines({"Krypteringskomponent ikke registrert.",
                    "Prøv og installer Orv Lomre på nytt som administrator.",
                    "Ta kontakt med ORV om det ikke hjelper."});
}

}  // namespace jobs
