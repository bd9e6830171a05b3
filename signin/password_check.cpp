// The settings file's password check: made and installed.
#include "signin/password_check.h"

#include <memory>

namespace signin {

// Makes the check text for a password and, as a separate step, stores a value the caller already
// has; the factory overload only supplies the instance.
std::string PasswordCheckText(crypto::ICryptComponent& crypt, const std::string& password) {
  // The gate hashes through this function too, so changing a setting here stops stored values from
  // matching.
  crypt.SetEncodingMode("base64");
  crypt.SetCharset("windows-1252");
  crypt.SetHashAlgorithm("md5");
  return crypt.HashToText(password);
}

std::optional<std::string> PasswordCheckText(const std::string& password,
                                             const crypto::CryptFactory& cryptFactory) {
  const std::unique_ptr<crypto::ICryptComponent> crypt =
      cryptFactory ? cryptFactory() : crypto::CreateCryptComponent();
  if (!crypt) {
    return std::nullopt;
  }
  return PasswordCheckText(*crypt, password);
}

void InstallPasswordCheck(const std::string& path, SettingsFile::Kind kind,
                          const std::string& value) {
  SettingsFile file(path, kind);
  // Changes only the copy in memory; the disk is untouched until Save.
  file.WriteString(kPasswordSection, kHashKey, value);
  file.Save();
}

}  // namespace signin
