#include "signin/password_gate.h"

#include <memory>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "signin/settings_file.h"

namespace signin {

std::string RunPasswordGate(IPasswordDialog& dialog, jobs::IPrompts& prompts,
                            const std::string& settingsPath,
                            const jobs::CryptFactory& cryptFactory) {
  while (dialog.Ask()) {
    std::unique_ptr<jobs::TCryptComponent> crypt =
        cryptFactory ? cryptFactory() : jobs::CreateCryptComponent();
    if (!crypt) {
      prompts.ShowMessage(jobs::kCipherUnavailableMessage);
      return {};
    }
    std::string candidate = dialog.Text();
    crypt->SetEncodingMode("base64");
    crypt->SetCharset("windows-1252");
    crypt->SetHashAlgorithm("md5");
    const std::string checkText = crypt->HashToText(candidate);

    const std::string stored =
        TSettingsFile(settingsPath).ReadString(kPasswordSection, kHashKey, std::string());
    if (stored.empty()) {
      prompts.ShowMessage(kSettingsBrokenMessage);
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
