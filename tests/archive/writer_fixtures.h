// Small helpers shared by the writer tests, and the one place that makes a
// writer for them: packing into any sink, into a new archive file, or into
// memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/file_sink.h"
#include "archive/name_encoding.h"
#include "interfaces/archive_sink.h"
#include "platform/file_system.h"
#include "writer_zip_view.h"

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

// Packs `files` into `zip` and returns the count.
inline std::size_t PackFiles(const std::string& zip, const std::vector<std::string>& files) {
  return PackToFile(zip, files).entries.size();
}

inline std::vector<std::string> EntryNames(const std::string& zip) {
  std::vector<std::string> names;
  for (const auto& e : ReadRawArchive(zip).entries) {
    names.push_back(
        archive::DecodeEntryName(e.centralName, e.central.flags, e.central.versionMadeBy));
  }
  return names;
}

inline std::string Reason(const archive::PackResult& packed, const std::string& path) {
  for (const auto& s : packed.skipped) {
    if (s.path == path) return s.reason;
  }
  return "(not skipped)";
}

}  // namespace writer_test
