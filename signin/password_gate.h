// The password gate's attempt logic, apart from any window: ask, hash,
// compare with the settings file's check value, and tell the user why not.
#pragma once

#include <string>

#include "crypto/crypt_component.h"
#include "interfaces/prompts.h"
#include "signin/settings_location.h"

namespace signin {

// The stored value that lets any password through unchecked.
inline constexpr const char* kNoCheckValue = "na";

inline constexpr const char* kSettingsBrokenMessage =
    "Feil i ini-fil, prøv og installer Orv Lomre på nytt";
inline constexpr const char* kWrongPasswordMessage = "Feil passord! Prøv på nytt";
// The second line of the message above for an installed program, whose
// password check is set by a command, not by installing again.
inline constexpr const char* kSetPasswordHint =
    "Kjør sudo lomre-set-password (eller lomre-set-password for bare din bruker).";
// The message when no check value is found in the files of `location`.
std::string SettingsBrokenMessage(const SettingsLocation& location);

// What the person at the gate does. The Qt dialog implements it; tests
// script it.
class IPasswordDialog {
 public:
  virtual ~IPasswordDialog() = default;
  // Shows the dialog modally; true when the user confirmed ("Logg inn", Enter).
  virtual bool Ask() = 0;
  // The text in the password box, exactly as typed.
  virtual std::string Text() const = 0;
  // Selects the whole text, so the next typing replaces a rejected password.
  virtual void SelectAll() = 0;
};

// Runs attempts until one is accepted or the user gives up. Each attempt
// makes a new cipher instance with `cryptFactory` (the OpenSSL one when
// empty), hashes the candidate and only then reads the settings file at
// `settingsPath` anew. Returns the accepted password exactly as typed, or the
// empty text when none was accepted; messages go through `prompts`.
std::string RunPasswordGate(IPasswordDialog& dialog, interfaces::IPrompts& prompts,
                            const std::string& settingsPath,
                            const crypto::CryptFactory& cryptFactory = {});
// The same with the check value read from the files of `location`, the
// first that holds one counting (ReadPasswordHash).
std::string RunPasswordGate(IPasswordDialog& dialog, interfaces::IPrompts& prompts,
                            const SettingsLocation& location,
                            const crypto::CryptFactory& cryptFactory = {});

// The title of message boxes shown before the application has a title of its
// own: the executable's file name cut before its first dot, with every
// letter after the first in lower case.
std::string DefaultMessageTitle(const std::string& executablePath);

}  // namespace signin
