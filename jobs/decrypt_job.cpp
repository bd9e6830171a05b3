// The opening job: a container's files into a folder.
#include "jobs/decrypt_job.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "crypto/crypt_component.h"
#include "crypto/crypto_error.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "platform/file_handle.h"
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

  std::unique_ptr<crypto::ICryptComponent> crypt = MakeCryptComponent(services);
  if (!crypt) {
    const std::string message = CipherUnavailableMessage();
    show(message);
    return {JobOutcome::CipherUnavailable, message, {FailureKind::CipherUnavailable}};
  }

  // The archive is read straight from the container through a decrypting
  // view: no unencrypted copy is written anywhere.
  std::unique_ptr<interfaces::IByteSource> view;
  const std::string damaged = JoinLines({kArchiveDamaged, kArchiveDamagedAdvice});
  try {
    crypt->SetContainerPassword(password);
    view = crypt->OpenDecryptView(containerFile);
  } catch (const crypto::ECryptoError& failure) {
    if (!interactive) {
      return {JobOutcome::Failed, failure.what(), FailureOf(failure, containerFile)};
    }
    show(JoinLines({kDecryptFailed, kDecryptFailedDetail + std::string(failure.what())}));
    show(damaged);
    return {JobOutcome::Failed, damaged, FailureOf(failure, containerFile)};
  }

  // Extracting into "" would mean the root of the file system.
  const std::string folder = targetFolder.empty() ? platform::CurrentFolder() : targetFolder;
  archive::TArchiveReader reader;
  reader.SetSource(view.get());
  reader.SetDestDir(folder);
  reader.SetProgress(ReportedProgress(services));
  // What a wrong password makes of an archive whose padding happened to
  // look right, unless the container could not be read.
  JobFailure unsound{FailureKind::None, containerFile};
  try {
    reader.ReadDirectory();
    if (reader.EntryCount() == 0) {
      unsound.kind = FailureKind::WrongPassword;
    }
  } catch (const platform::EFileError& error) {
    unsound = {FailureKind::CannotRead, containerFile, error.code()};
  } catch (const std::exception&) {
    unsound.kind = FailureKind::WrongPassword;
  }
  if (unsound.kind != FailureKind::None) {
    show(damaged);
    return {JobOutcome::Failed, damaged, unsound};
  }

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

  // Every entry is decoded once and checked before any of them replaces a
  // file: a failure leaves the folder as it was.
  // A folder made for the files goes again when the open fails or is
  // interrupted.
  std::optional<platform::MadeFolders> made(std::in_place, folder);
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
