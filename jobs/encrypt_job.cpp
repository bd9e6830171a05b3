#include "jobs/encrypt_job.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "jobs/container.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "jobs/temp_file_guard.h"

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

  std::unique_ptr<TCryptComponent> crypt =
      services.cryptFactory ? services.cryptFactory() : CreateCryptComponent();
  if (!crypt) {
    const std::string message = CipherUnavailableMessage();
    return report(JobOutcome::CipherUnavailable, message, message);
  }

  // The archive holds the files unencrypted: it goes on every way out.
  const TempFileGuard archive(GetTempArchiveName("zip"));
  std::string problem;
  {
    archive::TArchiveWriter writer;
    writer.SetZipName(archive.Path());
    writer.SetFilesList(files);
    writer.SetProgress(services.progress);
    const int packed = files.empty() ? 0 : writer.Pack();
    problem = PackingProblem(files, packed, writer.SkippedFiles());
  }
  if (!problem.empty()) {
    archive.Remove();
    return report(JobOutcome::Failed, problem, kEncryptFailed + problem);
  }

  SetUpContainerCipher(*crypt, password);
  crypt->SetProgress(services.progress);
  const bool sealed = crypt->EncryptFileToFile(archive.Path(), targetFile) == 1;
  archive.Remove();
  if (!sealed) {
    const std::string error = crypt->ErrorText();
    return report(JobOutcome::Failed, error, kEncryptFailed + error);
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
