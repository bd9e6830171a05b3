// What the readers of secrets share on every system.
#include "platform/first_line.h"

namespace platform {

SecretLine SecretLineFailure(std::string reason) {
  return SecretLine{std::nullopt, std::move(reason)};
}

SecretLine ReadFirstLine(const ReadOneByte& read) {
  std::string line;
  for (;;) {
    char byte = 0;
    std::string reason;
    const int n = read(byte, reason);
    if (n < 0) {
      return SecretLineFailure(std::move(reason));
    }
    if (n == 0) {
      break;
    }
    line += byte;
    if (byte == '\n') {
      break;
    }
    if (line.size() > kMaxSecretLineBytes) {
      return SecretLineFailure("the first line is longer than " +
                               std::to_string(kMaxSecretLineBytes) + " bytes");
    }
  }
  return SecretLine{std::move(line), {}};
}

}  // namespace platform
