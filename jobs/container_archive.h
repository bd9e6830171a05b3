// A container's archive opened in place for the jobs that only read it
// (checking and listing): the decrypting view and a reader on it, with the
// directory read. Nothing is written anywhere.
#pragma once

#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "interfaces/byte_source.h"
#include "jobs/job_result.h"

namespace jobs {

struct ContainerArchive {
  std::unique_ptr<interfaces::IByteSource> view;  // the decrypting view
  archive::TArchiveReader reader;                 // reads from `view`
};

// Opens `containerFile` under `password` into `opened` and reads the
// archive's directory. Done when the directory holds at least one entry;
// Failed for a wrong password, a damaged container or an archive without
// entries (a container whose archive has no end record reads as empty, so
// an empty one is no proof that the password was right);
// CipherUnavailable when the cipher component cannot be made. The reader
// reports its progress to services.progress.
JobResult OpenContainerArchive(const std::string& password, const std::string& containerFile,
                               const JobServices& services, ContainerArchive& opened);

}  // namespace jobs
