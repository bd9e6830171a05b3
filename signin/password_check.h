// The password check value of the settings file: made from a password as
// the gate makes it, and installed into a settings file by the tool that
// sets the password (the program itself never writes it).
#pragma once

#include <optional>
#include <string>

#include "crypto/crypt_component.h"
#include "signin/settings_file.h"

namespace signin {

// The check text of `password` on a cipher instance: the Base64 text of the
// MD5 digest of its Windows-1252 bytes. The gate compares it with the stored
// value; the installer writes it.
std::string PasswordCheckText(crypto::ICryptComponent& crypt, const std::string& password);

// The same on a new cipher instance from `cryptFactory` (the build's own
// when empty); nothing when no instance can be made.
std::optional<std::string> PasswordCheckText(const std::string& password,
                                             const crypto::CryptFactory& cryptFactory = {});

// Writes `value` as the `hash` key of the [Password] section of the
// settings file at `path`, adding the key or the section where missing;
// every other line stays. Raises ESettingsWriteError when the file cannot be
// written (also when it exists but cannot be read), leaving it as it was.
void InstallPasswordCheck(const std::string& path, SettingsFile::Kind kind,
                          const std::string& value);

}  // namespace signin
