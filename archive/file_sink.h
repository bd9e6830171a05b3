// An archive sink over a new file, open for the life of the sink: an archive
// written straight to disk, as tests and benchmarks want it.
#pragma once

#include <cstddef>
#include <string>

#include "interfaces/archive_sink.h"
#include "platform/file_handle.h"

namespace archive {

class FileSink final : public interfaces::IArchiveSink {
 public:
  // Creates `path` exclusively, owner-only, never through an existing file
  // or link; raises platform::EFileError when it cannot.
  explicit FileSink(const std::string& path);
  // Raises ENotEnoughRoom when the file takes fewer bytes than given.
  void Write(const void* data, std::size_t size) override;
  // Closes the file; raises platform::EFileError when the close fails.
  void Close();

 private:
  platform::File file_;
};

}  // namespace archive
