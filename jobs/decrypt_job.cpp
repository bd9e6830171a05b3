// The opening job: a container's files into a folder.
#include "jobs/decrypt_job.h"

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "jobs/container_archive.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "platform/file_system.h"
#include "platform/made_folders.h"

namespace jobs {

namespace {

// The interactive pass over existing files. Only the first entry that
// exists in the folder is looked at: it may be locked, and it is the reason
// to ask before replacing. Returns whether one exists, or empty when it
// stayed locked and the job must stop (the caller says so).
std::optional<bool> CheckExistingFiles(archive::TArchiveReader& reader, const std::string& folder,
                                       interfaces::IPrompts& prompts) {
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const std::string name = reader.EntryFileName(i);
    const std::string path = platform::JoinPath(folder, name);
    if (!platform::FileExists(path)) {
      continue;
    }
    if (IsFileLocked(path)) {
      prompts.SystemMessageBox(kLockedPrompt + std::string(kMessageLineBreak) + name,
                               kLockedCaption, interfaces::MessageButtons::Ok);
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
  RequirePromptsWhenInteractive(interactive, services);
  const auto show = [&](const std::string& message) {
    if (interactive) {
      services.prompts->ShowMessage(message);
    }
  };

  // The archive is read straight from the container through a decrypting
  // view: no unencrypted copy is written anywhere.
  ContainerArchive opened;
  const std::string damaged = JoinLines({kArchiveDamaged, kArchiveDamagedAdvice});
  if (OpenResult open = OpenContainerArchive(password, containerFile, services, opened);
      open.stage != OpenStage::Opened) {
    if (interactive && open.stage == OpenStage::Container) {
      // The window shows what the cipher said, then what it means; a caller
      // without prompts gets the cipher's own text.
      show(JoinLines({kDecryptFailed, kDecryptFailedDetail + open.result.detail}));
      open.result.detail = damaged;
    }
    show(open.result.detail);
    return open.result;
  }
  archive::TArchiveReader& reader = opened.reader;

  // Extracting into "" would mean the root of the file system.
  const std::string folder = targetFolder.empty() ? platform::CurrentFolder() : targetFolder;

  if (interactive) {
    const std::optional<bool> existing = CheckExistingFiles(reader, folder, *services.prompts);
    if (!existing) {
      show(kStillLocked);
      return {JobOutcome::Stopped, kStillLocked, {FailureKind::StillLocked}};
    }
    if (*existing && services.prompts->SystemMessageBox(kOverwriteQuestion, kOverwriteCaption,
                                                        interfaces::MessageButtons::YesNo) !=
                         interfaces::MessageAnswer::Yes) {
      return {JobOutcome::Stopped, {}};
    }
  }

  // The job owns the target folder: one it made for the files goes again
  // when the open fails or is interrupted. Every entry is decoded once and
  // checked before any of them replaces a file: a failure leaves the folder
  // as it was.
  std::optional<platform::MadeFolders> made(std::in_place, folder);
  reader.SetDestDir(folder);
  archive::ExtractionResult result;
  try {
    result = reader.ExtractAllOrNothing();
  } catch (const interfaces::EStopRequested&) {
    // The folders made for the files go before the user hears of it.
    made.reset();
    show(kJobCancelled);
    return {JobOutcome::Cancelled, kJobCancelled, {FailureKind::Cancelled}};
  } catch (const archive::ECantWriteUCF& failure) {
    if (failure.path().empty()) {
      throw;
    }
    // Named by its path, not by its name in the folder.
    throw archive::ECantWriteUCF(platform::JoinPath(folder, failure.path()), failure.code());
  } catch (const archive::ETooManyOpenFiles&) {
    throw;
  } catch (const archive::EArchiveError&) {
    // The archive ends inside an entry, or its Deflate data are invalid.
    result.outcome = archive::ExtractionResult::Outcome::DamagedEntry;
  }
  switch (result.outcome) {
    case archive::ExtractionResult::Outcome::Done:
      made->Keep();
      break;
    case archive::ExtractionResult::Outcome::DamagedEntry:
      show(damaged);
      return {JobOutcome::Failed, damaged, {FailureKind::DamagedEntry, containerFile}};
    case archive::ExtractionResult::Outcome::TargetFailed: {
      std::vector<std::string> lines{kNotExtracted};
      lines.insert(lines.end(), result.failed.begin(), result.failed.end());
      const std::string message = JoinLines(lines);
      show(message);
      JobFailure failure{FailureKind::NotExtracted};
      if (!result.failed.empty()) {
        failure.file = platform::JoinPath(folder, result.failed.front());
        failure.others = result.failed.size() - 1;
      }
      return {JobOutcome::Failed, message, failure};
    }
  }
  show(kDecryptDone);
  return {JobOutcome::Done, {}};
}

}  // namespace jobs
