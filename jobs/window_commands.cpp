// The window's two commands without the window: their checks and the job.
#include "jobs/window_commands.h"

#include <optional>

#include "jobs/container.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

namespace jobs {

namespace {

constexpr double kOldFileMinutes = 60.0;

// Minutes since the file was last written, from the moments themselves so
// that a change of daylight-saving time in between does not count.
std::optional<double> AgeInMinutes(const std::string& file,
                                   std::chrono::system_clock::time_point now) {
  const auto written = platform::LastWriteTime(file);
  if (!written) {
    return std::nullopt;
  }
  const auto writtenAt = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(written->seconds) + std::chrono::nanoseconds(written->nanoseconds)));
  return std::chrono::duration<double, std::ratio<60>>(now - writtenAt).count();
}

}  // namespace

void RunEncryptCommand(const std::string& password, const std::string& file,
                       const std::string& folder, ICommandPrompts& prompts,
                       const JobServices& services, const Clock& now) {
  if (!platform::FileExists(file)) {
    prompts.ShowMessage(kFileMissing);
    return;
  }
  if (const auto age = AgeInMinutes(file, now());
      age && *age > kOldFileMinutes && prompts.Confirm(kFileOld) == interfaces::MessageAnswer::No) {
    return;
  }
  // The clock is read again: the question may have waited a long time.
  const std::string target = ContainerName(folder, file, platform::LocalTime(now()));
  if (!platform::DirectoryExists(folder)) {
    prompts.ShowMessage(kFolderMissing);
    return;
  }
  if (!CanWriteToFolder(folder)) {
    prompts.ShowMessage(kNoWriteAccess);
    return;
  }
  JobServices withPrompts = services;
  withPrompts.prompts = &prompts;
  EncryptFile(password, file, target, true, withPrompts);
}

bool RunDecryptCommand(const std::string& password, const std::string& container,
                       const std::string& folder, interfaces::IPrompts& prompts,
                       const JobServices& services) {
  if (!platform::FileExists(container)) {
    prompts.ShowMessage(kContainerMissing);
    return false;
  }
  if (!platform::DirectoryExists(folder)) {
    prompts.ShowMessage(kDecryptFolderMissing);
    return false;
  }
  if (!CanWriteToFolder(folder)) {
    prompts.ShowMessage(kNoWriteAccess);
    return false;
  }
  JobServices withPrompts = services;
  withPrompts.prompts = &prompts;
  return DecryptToFolder(password, container, folder, true, withPrompts).outcome !=
         JobOutcome::Cancelled;
}

}  // namespace jobs
