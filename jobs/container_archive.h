// The one way from a container file and a password to its archive's
// directory, for the jobs that open, check and list a container: the
// decrypting view and a reader on it, with the directory read. Nothing is
// written anywhere.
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

// Where opening a container stopped. Each job says it in its own words.
enum class OpenStage {
  Opened,         // the directory is read and holds at least one entry
  CipherMissing,  // the cipher component cannot be made
  Container,      // the container cannot be read or decrypted (a wrong password among them)
  Directory,      // the archive's directory does not read, or holds no entry
};

struct OpenResult {
  OpenStage stage = OpenStage::Opened;
  // The failure as a job that only reads reports it: CipherUnavailable with
  // its message; Failed with the cipher's own text (Container) or the
  // damaged-archive text (Directory). Done when opened.
  JobResult result = {};
};

// Opens `containerFile` under `password` into `opened` and reads the
// archive's directory. A container whose archive has no end record reads as
// empty, so an empty one is no proof that the password was right: it fails
// at Directory, as a wrong password (or as unreadable when the container
// could not be read). The reader reports its progress to services.progress.
OpenResult OpenContainerArchive(const std::string& password, const std::string& containerFile,
                                const JobServices& services, ContainerArchive& opened);

}  // namespace jobs
