// Small helpers shared by the writer tests, and the one place that makes a
// writer for them: packing into any sink, into a new archive file, or into
// memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/file_sink.h"
#include "interfaces/archive_sink.h"
#include "platform/file_system.h"

namespace writer_test {

// Packs `files` into `sink`; entry data beyond the memory bound wait in
// `spoolFolder`.
inline archive::PackResult Pack(interfaces::IArchiveSink& sink, const std::string& spoolFolder,
                                const std::vector<std::string>& files,
                                const archive::PackSettings& settings = {}) {
  return archive::TArchiveWriter(sink, spoolFolder, settings).Pack(files);
}

// Packs `files` into the new file `zip`, spooling beside it. A failure
// raises and leaves what was written so far.
inline archive::PackResult PackToFile(const std::string& zip, const std::vector<std::string>& files,
                                      const archive::PackSettings& settings = {}) {
  archive::FileSink sink(zip);
  archive::PackResult result = Pack(sink, platform::FolderPart(zip), files, settings);
  sink.Close();
  return result;
}

// An archive held in memory.
class MemorySink final : public interfaces::IArchiveSink {
 public:
  void Write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

}  // namespace writer_test
