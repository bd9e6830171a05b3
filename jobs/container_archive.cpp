// Opening a container's archive for reading in place.
#include "jobs/container_archive.h"

#include <exception>
#include <utility>

#include "crypto/crypto_error.h"
#include "jobs/job_messages.h"
#include "platform/file_handle.h"

namespace jobs {

// Works in three steps, cipher component, decrypting view, directory, and returns at the first
// that fails with the stage it stopped at. A failure at the directory leaves the view and reader
// in `opened`.
OpenResult OpenContainerArchive(const std::string& password, const std::string& containerFile,
                                const JobServices& services, ContainerArchive& opened) {
  const std::unique_ptr<crypto::ICryptComponent> crypt = MakeCryptComponent(services);
  if (!crypt) {
    return {OpenStage::CipherMissing,
            {JobOutcome::CipherUnavailable,
             CipherUnavailableMessage(),
             {FailureKind::CipherUnavailable}}};
  }
  try {
    // The password goes in first, since the view is opened under it.
    crypt->SetContainerPassword(password);
    opened.view = crypt->OpenDecryptView(containerFile);
  } catch (const crypto::ECryptoError& failure) {
    return {OpenStage::Container,
            {JobOutcome::Failed, failure.what(), FailureOf(failure, containerFile)}};
  }
  // Both directory failures show the same text; only the facts in `failure` tell a wrong password
  // from a file that cannot be read.
  const auto unsound = [&](JobFailure failure) {
    return OpenResult{OpenStage::Directory,
                      {JobOutcome::Failed, JoinLines({kArchiveDamaged, kArchiveDamagedAdvice}),
                       std::move(failure)}};
  };
  // An archive that does not read is what a wrong password makes of one
  // whose padding happened to look right.
  const JobFailure unreadable{FailureKind::WrongPassword, containerFile};
  // The reader gets a plain pointer while `opened` owns the view, so the view must stay in place
  // as long as the reader is used.
  opened.reader.SetSource(opened.view.get());
  opened.reader.SetProgress(ReportedProgress(services));
  try {
    opened.reader.ReadDirectory();
  } catch (const platform::EFileError& error) {
    // A failure of the medium keeps its error code and is not put down to the password, so this
    // handler stands before the general one.
    return unsound({FailureKind::CannotRead, containerFile, error.code()});
  } catch (const std::exception&) {
    return unsound(unreadable);
  }
  if (opened.reader.EntryCount() == 0) {
    return unsound(unreadable);
  }
  return {};
}

}  // namespace jobs
