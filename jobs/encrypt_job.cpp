// The sealing job: a list of files into one container.
#include "jobs/encrypt_job.h"

#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_writer.h"
#include "crypto/cipher_errors.h"
#include "crypto/crypto_error.h"
#include "crypto/encrypt_stream.h"
#include "jobs/beside_work.h"
#include "jobs/file_routines.h"
#include "jobs/job_messages.h"
#include "platform/file_system.h"
#include "platform/write_target.h"

namespace jobs {

namespace {

// Why nothing was sealed: the window's text and the facts behind it. An
// empty text means there is no problem.
struct Problem {
  std::string detail;
  JobFailure failure;
};

// Why nothing may be sealed, or no problem when every file of the list was
// packed.
Problem PackingProblem(const std::vector<archive::ListEntry>& files, std::size_t packed,
                       const std::vector<archive::SkippedFile>& skipped) {
  if (!skipped.empty()) {
    std::vector<std::string> lines;
    lines.reserve(skipped.size());
    for (const auto& file : skipped) {
      lines.push_back(CannotPackLine(file.path, file.kind));
    }
    JobFailure failure{FailureKind::NotPacked, skipped.front().path, skipped.front().code};
    failure.skip = skipped.front().kind;
    failure.others = skipped.size() - 1;
    return {JoinLines(lines), failure};
  }
  // An archive without entries could never be opened again.
  if (files.empty() || packed == 0) {
    return {kNothingToEncrypt, {FailureKind::NothingToSeal}};
  }
  return {};
}

// Packs the list through the cipher into the container, in one pass.
// Returns why nothing was sealed, or no problem when the container is in
// place.
Problem Seal(crypto::IEncryptStream& container, const std::vector<archive::ListEntry>& files,
             const std::string& spoolFolder, const std::string& targetFile,
             const JobServices& services) {
  const auto cannotWrite = [&targetFile](std::string detail, std::error_code code) {
    return Problem{std::move(detail), {FailureKind::CannotWrite, targetFile, code}};
  };
  try {
    archive::PackSettings settings;
    settings.progress = ReportedProgress(services);
    settings.phase = services.phase;
    const archive::PackResult packed = archive::TArchiveWriter(container, spoolFolder, settings)
                                           .Pack(archive::CheckPackList(files));
    Problem problem = PackingProblem(files, packed.entries.size(), packed.skipped);
    if (problem.detail.empty()) {
      RunWithBeats([&container] { container.Commit(); }, services.waiting);
    }
    return problem;
  } catch (const crypto::EContainerWrite& failure) {
    return {failure.what(), FailureOf(failure, targetFile)};
  } catch (const archive::ENotEnoughRoom& failure) {
    return cannotWrite(crypto::NoRoomText(targetFile), failure.code());
  } catch (const archive::ESourceChanged& failure) {
    return {SourceChangedLine(failure.path()), {FailureKind::SourceChanged, failure.path()}};
  } catch (const archive::ESpoolFailed& failure) {
    return cannotWrite(
        crypto::FileFailureText(crypto::FileStage::Write, failure.code(), {}, targetFile),
        failure.code());
  }
}

JobResult EncryptList(const std::string& password, const std::vector<archive::ListEntry>& files,
                      const std::string& targetFile, bool interactive,
                      const JobServices& services) {
  RequirePromptsWhenInteractive(interactive, services);
  const auto report = [&](JobOutcome outcome, const std::string& detail, const std::string& message,
                          JobFailure failure) {
    if (interactive) {
      services.prompts->ShowMessage(message);
    }
    return JobResult{outcome, detail, std::move(failure)};
  };
  const auto fail = [&](const Problem& problem) {
    return report(JobOutcome::Failed, problem.detail, kEncryptFailed + problem.detail,
                  problem.failure);
  };

  std::unique_ptr<crypto::ICryptComponent> crypt = MakeCryptComponent(services);
  if (!crypt) {
    const std::string message = CipherUnavailableMessage();
    return report(JobOutcome::CipherUnavailable, message, message,
                  {FailureKind::CipherUnavailable});
  }
  if (files.empty()) {
    return fail(PackingProblem(files, 0, {}));
  }
  // A link at the target is followed where the kernel would follow it: the
  // file it names is replaced.
  const platform::WriteTarget target = platform::ExamineWriteTarget(targetFile);
  if (std::string refusal = TargetRefusal(target, targetFile); !refusal.empty()) {
    JobFailure failure{FailureKind::TargetRefused, targetFile};
    failure.target = target.kind;
    return fail({refusal, failure});
  }

  // The container's temporary file, with any entry data waiting for their
  // header, goes on every way out unless the container is complete.
  std::unique_ptr<crypto::IEncryptStream> container;
  try {
    crypt->SetContainerPassword(password);
    container = crypt->OpenEncryptStream(target.path);
  } catch (const crypto::ECryptoError& failure) {
    return fail({failure.what(), FailureOf(failure, targetFile)});
  }
  Problem problem;
  try {
    problem = Seal(*container, files, platform::FolderPart(target.path), targetFile, services);
  } catch (const interfaces::EStopRequested&) {
    // The uncommitted container goes before the user hears of it.
    container.reset();
    return report(JobOutcome::Cancelled, kJobCancelled, kJobCancelled, {FailureKind::Cancelled});
  }
  container.reset();
  if (!problem.detail.empty()) {
    return fail(problem);
  }
  return report(JobOutcome::Done, {}, kEncryptDone + targetFile, {});
}

}  // namespace

std::vector<archive::ListEntry> LookAtFileList(const std::string& fileList) {
  return archive::LookAtList(SplitString(fileList, ";"));
}

JobResult EncryptFiles(const std::string& password, const std::string& fileList,
                       const std::string& targetFile, bool interactive,
                       const JobServices& services) {
  return EncryptList(password, LookAtFileList(fileList), targetFile, interactive, services);
}

JobResult EncryptFiles(const std::string& password, const std::vector<archive::ListEntry>& files,
                       const std::string& targetFile, bool interactive,
                       const JobServices& services) {
  return EncryptList(password, files, targetFile, interactive, services);
}

JobResult EncryptFile(const std::string& password, const std::string& file,
                      const std::string& targetFile, bool interactive,
                      const JobServices& services) {
  std::vector<std::string> files;
  if (!file.empty()) {
    files.push_back(file);
  }
  return EncryptList(password, archive::LookAtList(files), targetFile, interactive, services);
}

}  // namespace jobs
