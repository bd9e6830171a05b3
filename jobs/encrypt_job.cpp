#include "jobs/encrypt_job.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_writer.h"
#include "crypto/cipher_errors.h"
#include "crypto/encrypt_stream.h"
#include "jobs/container.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "platform/file_system.h"
#include "platform/write_target.h"

namespace jobs {

namespace {

// Why a file was left out, in the window's language.
const char* SkipReasonText(archive::SkipReason kind) {
  switch (kind) {
    case archive::SkipReason::ListedTwice:
      return "filen st\xC3\xA5r to ganger i listen";
    case archive::SkipReason::EmptyEntry:
      return "tomt filnavn i listen";
    case archive::SkipReason::Folder:
      return "er en mappe";
    case archive::SkipReason::NotRegular:
      return "er ikke en vanlig fil";
    case archive::SkipReason::NotFound:
      return "finnes ikke";
    case archive::SkipReason::NoMatch:
      return "ingen filer passer";
    case archive::SkipReason::InvalidName:
      return "filnavnet er ikke gyldig UTF-8";
    case archive::SkipReason::SeparatorInName:
      return "filnavnet inneholder \"\\\"";
    case archive::SkipReason::NameTaken:
      return "en fil med samme navn er allerede pakket";
    case archive::SkipReason::CannotOpen:
      return "kan ikke \xC3\xA5pnes";
  }
  return "kan ikke pakkes";
}

// Why nothing may be sealed, or empty when every file of the list was packed.
std::string PackingProblem(const std::vector<std::string>& files, int packed,
                           const std::vector<archive::TArchiveWriter::Skipped>& skipped) {
  if (!skipped.empty()) {
    std::vector<std::string> lines;
    lines.reserve(skipped.size());
    for (const auto& file : skipped) {
      lines.push_back("Kan ikke pakke filen " + file.path + " (" + SkipReasonText(file.kind) + ")");
    }
    return JoinLines(lines);
  }
  // An archive without entries could never be opened again.
  if (files.empty() || packed <= 0) {
    return "Ingen filer \xC3\xA5 kryptere";
  }
  return {};
}

// Why the container may not be written at `targetFile`, or empty when it may.
std::string TargetRefusal(const platform::WriteTarget& target, const std::string& targetFile) {
  switch (target.kind) {
    case platform::WriteTarget::Kind::New:
    case platform::WriteTarget::Kind::Regular:
      return {};
    case platform::WriteTarget::Kind::ReadOnly:
      return "Filen er skrivebeskyttet: " + targetFile;
    case platform::WriteTarget::Kind::Folder:
      return "M\xC3\xA5let er en mappe: " + targetFile;
    case platform::WriteTarget::Kind::Special:
      return "M\xC3\xA5let er ikke en vanlig fil: " + targetFile;
    case platform::WriteTarget::Kind::Unresolved:
      return "Lenken peker ikke til en fil: " + targetFile;
  }
  return "Kan ikke skrive filen " + targetFile;
}

// Packs the list through the cipher into the container, in one pass.
// Returns why nothing was sealed, or empty when the container is in place.
std::string Seal(TEncryptStream& container, const std::vector<std::string>& files,
                 const std::string& spoolFolder, const std::string& targetFile,
                 const JobServices& services) {
  try {
    archive::TArchiveWriter writer;
    writer.SetFilesList(files);
    writer.SetProgress(services.progress);
    const int packed = writer.Pack(container, spoolFolder);
    std::string problem = PackingProblem(files, packed, writer.SkippedFiles());
    if (problem.empty()) {
      container.Commit();
    }
    return problem;
  } catch (const EContainerWrite& failure) {
    return failure.what();
  } catch (const archive::ENotEnoughRoom&) {
    return crypto::NoRoomText(targetFile);
  } catch (const archive::ESpoolFailed& failure) {
    return crypto::FileFailureText(crypto::FileStage::Write, failure.code(), {}, targetFile);
  }
}

JobResult EncryptList(const std::string& password, const std::vector<std::string>& files,
                      const std::string& targetFile, bool interactive,
                      const JobServices& services) {
  if (interactive && services.prompts == nullptr) {
    throw std::invalid_argument("An interactive job needs prompts");
  }
  const auto report = [&](JobOutcome outcome, const std::string& detail,
                          const std::string& message) {
    if (interactive) {
      services.prompts->ShowMessage(message);
    }
    return JobResult{outcome, detail};
  };
  const auto fail = [&](const std::string& reason) {
    return report(JobOutcome::Failed, reason, kEncryptFailed + reason);
  };

  std::unique_ptr<TCryptComponent> crypt =
      services.cryptFactory ? services.cryptFactory() : CreateCryptComponent();
  if (!crypt) {
    const std::string message = CipherUnavailableMessage();
    return report(JobOutcome::CipherUnavailable, message, message);
  }
  if (files.empty()) {
    return fail(PackingProblem(files, 0, {}));
  }
  // A link at the target is followed: the file it names is replaced.
  const platform::WriteTarget target = platform::ExamineWriteTarget(targetFile);
  if (std::string refusal = TargetRefusal(target, targetFile); !refusal.empty()) {
    return fail(refusal);
  }

  SetUpContainerCipher(*crypt, password);
  // The container's temporary file, with any entry data waiting for their
  // header, goes on every way out unless the container is complete.
  std::unique_ptr<TEncryptStream> container = crypt->OpenEncryptStream(target.path);
  if (!container) {
    return fail(crypt->ErrorText());
  }
  const std::string problem =
      Seal(*container, files, platform::FolderPart(target.path), targetFile, services);
  container.reset();
  if (!problem.empty()) {
    return fail(problem);
  }
  return report(JobOutcome::Done, {}, kEncryptDone + targetFile);
}

}  // namespace

JobResult EncryptFiles(const std::string& password, const std::string& fileList,
                       const std::string& targetFile, bool interactive,
                       const JobServices& services) {
  return EncryptList(password, SplitString(fileList, ";"), targetFile, interactive, services);
}

JobResult EncryptFile(const std::string& password, const std::string& file,
                      const std::string& targetFile, bool interactive,
                      const JobServices& services) {
  std::vector<std::string> files;
  if (!file.empty()) {
    files.push_back(file);
  }
  return EncryptList(password, files, targetFile, interactive, services);
}

}  // namespace jobs
