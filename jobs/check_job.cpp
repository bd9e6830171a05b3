// The checking job: the archive's own test, read through the decrypting view.
#include "jobs/check_job.h"

#include "archive/archive_error.h"
#include "jobs/container_archive.h"
#include "jobs/job_messages.h"

namespace jobs {

JobResult TestContainer(const std::string& password, const std::string& containerFile,
                        const JobServices& services) {
  ContainerArchive opened;
  if (OpenResult open = OpenContainerArchive(password, containerFile, services, opened);
      open.stage != OpenStage::Opened) {
    return open.result;
  }
  bool passed = false;
  try {
    passed = opened.reader.TestAll();
  } catch (const archive::EArchiveError&) {
    // The archive ends inside an entry, or its Deflate data are invalid.
    passed = false;
  }
  if (!passed) {
    return {JobOutcome::Failed,
            JoinLines({kArchiveDamaged, kArchiveDamagedAdvice}),
            {FailureKind::DamagedEntry, containerFile}};
  }
  return {};
}

}  // namespace jobs
