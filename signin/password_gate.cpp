// The password gate's attempts: ask, hash, compare, give up.
#include "signin/password_gate.h"

#include <memory>

#include "crypto/cipher_errors.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "signin/password_check.h"
#include "signin/settings_file.h"
#include "signin/settings_location.h"

namespace signin {

std::string RunPasswordGate(IPasswordDialog& dialog, interfaces::IPrompts& prompts,
                            const std::string& settingsPath,
                            const crypto::CryptFactory& cryptFactory) {
  SettingsLocation location;
  location.windowFile = settingsPath;
  location.hashFiles = {settingsPath};
  return RunPasswordGate(dialog, prompts, location, cryptFactory);
}

std::string RunPasswordGate(IPasswordDialog& dialog, interfaces::IPrompts& prompts,
                            const SettingsLocation& location,
                            const crypto::CryptFactory& cryptFactory) {
  while (dialog.Ask()) {
    std::unique_ptr<crypto::ICryptComponent> crypt =
        cryptFactory ? cryptFactory() : crypto::CreateCryptComponent();
    if (!crypt) {
      prompts.ShowMessage(crypto::kCipherUnavailableMessage);
      return {};
    }
    std::string candidate = dialog.Text();
    const std::string checkText = PasswordCheckText(*crypt, candidate);

    const std::string stored = ReadPasswordHash(location);
    if (stored.empty()) {
      prompts.ShowMessage(SettingsBrokenMessage(location));
      return {};
    }
    if (stored == kNoCheckValue || checkText == stored) {
      return candidate;
    }
    prompts.ShowMessage(kWrongPasswordMessage);
    dialog.SelectAll();
  }
  return {};
}

std::string SettingsBrokenMessage(const SettingsLocation& location) {
  if (location.windowFileKind != SettingsFile::Kind::Installed) {
    return kSettingsBrokenMessage;
  }
  // Lines of a window message are joined by a line feed and a carriage
  // return, as the jobs' messages are.
  return std::string(kSettingsBrokenMessage) + "\n\r" + kSetPasswordHint;
}

std::string DefaultMessageTitle(const std::string& executablePath) {
  std::string name = platform::FileNamePart(executablePath);
  name = name.substr(0, name.find('.'));
  if (name.empty()) {
    return name;
  }
  // The first letter stays as it is; only the ones after it are lowered.
  return name.front() + platform::LowerAscii(std::string_view(name).substr(1));
}

}  // namespace signin
