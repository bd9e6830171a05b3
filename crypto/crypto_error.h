// The one way the cipher layer reports failure: an exception derived from
// ECryptoError, whose what() is the text shown to the user.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace crypto {

// Anything in this layer that fails: settings that do not make a cipher, a
// hash or an encoding that is unknown, a file that cannot be read or
// written, a container that does not decrypt.
class ECryptoError : public std::runtime_error {
 public:
  // What kind of failure it is, for a caller that words it in another
  // language than what() does.
  enum class Cause {
    Cipher,         // the cipher itself, or its settings
    CannotRead,     // file() could not be read, for code()
    CannotWrite,    // file() could not be written, for code()
    WrongPassword,  // file() does not decrypt: a wrong password or a damaged container
  };

  explicit ECryptoError(const std::string& text, Cause cause = Cause::Cipher, std::string file = {},
                        std::error_code code = {})
      : std::runtime_error(text), cause_(cause), file_(std::move(file)), code_(code) {}

  Cause cause() const { return cause_; }
  const std::string& file() const { return file_; }
  const std::error_code& code() const { return code_; }

 private:
  Cause cause_;
  std::string file_;
  std::error_code code_;
};

// The container could not be written; its old content, if any, is kept.
class EContainerWrite : public ECryptoError {
 public:
  using ECryptoError::ECryptoError;
};

}  // namespace crypto
