// Feeds arbitrary bytes to the archive reader as an archive file: reading
// the directory, testing and extracting must end in a result or an archive
// or file error, never in a crash, and must never write outside the target
// folder or leave a temporary file behind.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "fuzz/reader_workout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::Workspace ws("lomre-fuzz-", "in.zip");
  const std::string zip = ws.WriteInput(data, size);
  archive::TArchiveReader reader;
  reader.SetZipName(zip);
  fuzzing::WorkOut(reader, ws, [&] {
    reader.SetZipName(zip);
    reader.SetOverwriteMode(archive::OverwriteMode::Always);
    (void)reader.ExtractAll();
  });
  return 0;
}
