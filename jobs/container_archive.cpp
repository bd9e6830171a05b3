// Opening a container's archive for reading in place.
#include "jobs/container_archive.h"

#include <exception>

#include "crypto/crypto_error.h"
#include "jobs/job_messages.h"
#include "platform/file_handle.h"

namespace jobs {

JobResult OpenContainerArchive(const std::string& password, const std::string& containerFile,
                               const JobServices& services, ContainerArchive& opened) {
  const std::unique_ptr<crypto::ICryptComponent> crypt = MakeCryptComponent(services);
  if (!crypt) {
    return {JobOutcome::CipherUnavailable,
            CipherUnavailableMessage(),
            {FailureKind::CipherUnavailable}};
  }
  try {
    crypt->SetContainerPassword(password);
    opened.view = crypt->OpenDecryptView(containerFile);
  } catch (const crypto::ECryptoError& failure) {
    return {JobOutcome::Failed, failure.what(), FailureOf(failure, containerFile)};
  }
  const std::string damaged = JoinLines({kArchiveDamaged, kArchiveDamagedAdvice});
  // An archive that does not read is what a wrong password makes of one
  // whose padding happened to look right.
  const JobFailure unreadable{FailureKind::WrongPassword, containerFile};
  opened.reader.SetSource(opened.view.get());
  opened.reader.SetProgress(ReportedProgress(services));
  try {
    opened.reader.ReadDirectory();
  } catch (const platform::EFileError& error) {
    return {JobOutcome::Failed, damaged, {FailureKind::CannotRead, containerFile, error.code()}};
  } catch (const std::exception&) {
    return {JobOutcome::Failed, damaged, unreadable};
  }
  if (opened.reader.EntryCount() == 0) {
    return {JobOutcome::Failed, damaged, unreadable};
  }
  return {};
}

}  // namespace jobs
