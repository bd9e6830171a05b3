#include "jobs/decrypt_job.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "jobs/container.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "jobs/temp_file_guard.h"
#include "platform/file_system.h"

namespace jobs {

namespace {

// The interactive pass over existing files. Only the first entry that
// exists in the folder is looked at: it may be locked, and it is the reason
// to ask before replacing. Returns whether one exists, or empty when it
// stayed locked and the job must stop (the caller says so).
std::optional<bool> CheckExistingFiles(archive::TArchiveReader& reader, const std::string& folder,
                                       IPrompts& prompts) {
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const std::string name = reader.EntryFileName(i);
    std::string path = folder;
    path += platform::kPathSeparator;
    path += name;
    if (!platform::FileExists(path)) {
      continue;
    }
    if (IsFileLocked(path)) {
      prompts.SystemMessageBox(kLockedPrompt + std::string(kMessageLineBreak) + name,
                               kLockedCaption, MessageButtons::Ok);
      if (IsFileLocked(path)) {
        return std::nullopt;
      }
    }
    return true;
  }
  return false;
}

}  // namespace

JobResult DecryptToFolder(const std::string& password, const std::string& containerFile,
                          const std::string& targetFolder, bool interactive,
                          const JobServices& services) {
  if (interactive && services.prompts == nullptr) {
    throw std::invalid_argument("An interactive job needs prompts");
  }
  const auto show = [&](const std::string& message) {
    if (interactive) {
      services.prompts->ShowMessage(message);
    }
  };

  std::unique_ptr<TCryptComponent> crypt =
      services.cryptFactory ? services.cryptFactory() : CreateCryptComponent();
  if (!crypt) {
    const std::string message = CipherUnavailableMessage();
    show(message);
    return {JobOutcome::CipherUnavailable, message};
  }
  SetUpContainerCipher(*crypt, password);
  crypt->SetProgress(services.progress);

  // The archive holds the files unencrypted: it goes on every way out.
  const TempFileGuard archive(GetTempArchiveName(".zip"));
  if (crypt->DecryptFileToFile(containerFile, archive.Path()) != 1) {
    const std::string error = crypt->ErrorText();
    if (!interactive) {
      return {JobOutcome::Failed, error};
    }
    // The window goes on: the archive test below decides what is shown last.
    show(JoinLines({kDecryptFailed, kDecryptFailedDetail + error}));
  }

  // Extracting into "" would mean the root of the file system.
  const std::string folder = targetFolder.empty() ? platform::CurrentFolder() : targetFolder;
  archive::TArchiveReader reader;
  reader.SetZipName(archive.Path());
  reader.SetDestDir(folder);
  reader.SetDoAll(true);
  reader.SetProgress(services.progress);
  bool sound = false;
  try {
    sound = reader.TestAll();
    reader.ReadDirectory();
  } catch (const std::exception&) {
    sound = false;
  }
  if (!sound) {
    archive.Remove();
    const std::string message = JoinLines({kArchiveDamaged, kArchiveDamagedAdvice});
    show(message);
    return {JobOutcome::Failed, message};
  }

  if (interactive) {
    const std::optional<bool> existing = CheckExistingFiles(reader, folder, *services.prompts);
    if (!existing) {
      archive.Remove();
      show(kStillLocked);
      return {JobOutcome::Stopped, kStillLocked};
    }
    if (*existing &&
        services.prompts->SystemMessageBox(kOverwriteQuestion, kOverwriteCaption,
                                           MessageButtons::YesNo) != MessageAnswer::Yes) {
      return {JobOutcome::Stopped, {}};
    }
  }

  reader.SetOverwriteMode(archive::OverwriteMode::Always);
  const int extracted = reader.ExtractAll();
  archive.Remove();
  const std::vector<std::string>& failed = reader.FailedEntries();
  if (!failed.empty() || extracted < reader.EntryCount()) {
    std::vector<std::string> lines{kNotExtracted};
    lines.insert(lines.end(), failed.begin(), failed.end());
    if (failed.empty()) {
      lines.push_back(std::to_string(reader.EntryCount() - extracted) + " av " +
                      std::to_string(reader.EntryCount()));
    }
    const std::string message = JoinLines(lines);
    show(message);
    return {JobOutcome::Failed, message};
  }
  show(kDecryptDone);
  return {JobOutcome::Done, {}};
}

}  // namespace jobs
