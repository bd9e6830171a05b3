// Packs a list of files into one new ZIP archive written to a sink (Deflate
// on every core, Zip64 where sizes demand it). Files that cannot be packed
// are left out and named in the result; failures that stop packing are
// raised as EArchiveError (or the platform's EFileError), and the sink then
// holds a partial archive that its owner throws away.
#pragma once

#include <string>
#include <vector>

#include "archive/pack_list.h"
#include "archive/zip_records.h"
#include "interfaces/archive_sink.h"
#include "interfaces/progress.h"

namespace archive {

struct PackSettings {
  // Deflate level 0 to 9. It also sets the general purpose bits 1 and 2 of
  // every entry (2 or less: bit 2; 8 or more: bit 1).
  int level = 6;
  // Threads that compress; 0 takes platform::WorkerThreadCount(). The
  // archive's bytes do not depend on it.
  unsigned threads = 0;
  // Work done so far and the work in all, in bytes: the sources' bytes
  // read, then every byte of the archive as it is written out, then again
  // as the sink settles it on the disk. The total is an estimate until
  // every entry has been compressed.
  interfaces::ProgressCallback progress;
  // Hears when packing turns from reading the sources to writing the
  // archive out, and back.
  interfaces::PhaseCallback phase;
};

struct PackResult {
  std::vector<TZipHeaderInfo> entries;  // as written, in archive order
  // The list entries left out (missing, a folder, unreadable, a second file
  // with a name already packed, the same path twice, an empty entry, a
  // pattern that matches nothing), with the reason.
  std::vector<SkippedFile> skipped;
};

class TArchiveWriter {
 public:
  // Writes into `sink`, which must outlive the writer. An entry's
  // compressed data wait for its local header in memory or, beyond a small
  // bound, in an unnamed file in `spoolFolder` (empty: the current folder),
  // which should be on the file system that receives the archive.
  TArchiveWriter(interfaces::IArchiveSink& sink, std::string spoolFolder,
                 PackSettings settings = {});
  TArchiveWriter(const TArchiveWriter&) = delete;
  TArchiveWriter& operator=(const TArchiveWriter&) = delete;

  // Packs `files` in one pass: paths of files, in order, and patterns with
  // "*" and "?" (see CheckPackList in pack_list.h). An empty list gives an
  // archive of the end record alone.
  // REQUIRES: not called before; a sink takes one archive.
  PackResult Pack(const std::vector<std::string>& files);
  // The same for a list already checked: each file is opened and must still
  // be the regular file of the size that was looked at, or the packing
  // stops with ESourceChanged.
  PackResult Pack(const PackList& checked);

 private:
  interfaces::IArchiveSink& sink_;
  std::string spoolFolder_;
  PackSettings settings_;
};

}  // namespace archive
