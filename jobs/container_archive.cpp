// Opening a container's archive for reading in place.
#include "jobs/container_archive.h"

#include <exception>

#include "crypto/crypto_error.h"
#include "jobs/job_messages.h"

namespace jobs {

JobResult OpenContainerArchive(const std::string& password, const std::string& containerFile,
                               const JobServices& services, ContainerArchive& opened) {
  const std::unique_ptr<crypto::ICryptComponent> crypt = MakeCryptComponent(services);
  if (!crypt) {
    return {JobOutcome::CipherUnavailable, CipherUnavailableMessage()};
  }
  try {
    crypt->SetContainerPassword(password);
    opened.view = crypt->OpenDecryptView(containerFile);
  } catch (const crypto::ECryptoError& failure) {
    return {JobOutcome::Failed, failure.what()};
  }
  const std::string damaged = JoinLines({kArchiveDamaged, kArchiveDamagedAdvice});
  opened.reader.SetSource(opened.view.get());
  opened.reader.SetProgress(ReportedProgress(services));
  try {
    opened.reader.ReadDirectory();
  } catch (const std::exception&) {
    return {JobOutcome::Failed, damaged};
  }
  if (opened.reader.EntryCount() == 0) {
    return {JobOutcome::Failed, damaged};
  }
  return {};
}

}  // namespace jobs
