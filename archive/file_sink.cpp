// An archive written straight into a new file.
#include "archive/file_sink.h"

#include "archive/archive_error.h"

namespace archive {

FileSink::FileSink(const std::string& path) : file_(path, platform::File::Mode::CreateExclusive) {}

void FileSink::Write(const void* data, std::size_t size) {
  if (file_.Write(data, size) != size) {
    throw ENotEnoughRoom(file_.ShortWriteCause());
  }
}

void FileSink::Close() { file_.Close(); }

}  // namespace archive
