// Packs a list of files into one new ZIP archive (Deflate through zlib,
// Zip64 where sizes demand it). Files that cannot be packed are left out and
// named by SkippedFiles(); failures that stop packing are raised as
// EArchiveError (or the platform's EFileError) and leave no archive file
// behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/pack_list.h"
#include "interfaces/archive_sink.h"

namespace archive {

class TArchiveWriter : public TArchiveReader {
 public:
  TArchiveWriter();
  ~TArchiveWriter() override;

  void SetZipName(const std::string& name) override;

  // Paths of files to pack, in order; patterns with "*" and "?" are expanded
  // (see CheckPackList in pack_list.h). Emptied when packing ends.
  void SetFilesList(const std::vector<std::string>& files);
  const std::vector<std::string>& FilesList() const;

  // Deflate level 0 to 9, 6 by default. It also sets the general purpose
  // bits 1 and 2 of every entry (2 or less: bit 2; 8 or more: bit 1).
  void SetPackLevel(int level);
  int PackLevel() const;

  // Threads that compress; 0 (the default) takes
  // platform::WorkerThreadCount(). The archive's bytes do not depend on it.
  void SetThreads(unsigned threads);

  // Creates the archive exclusively (owner-only, never through an existing
  // file or link) and packs the list. Returns the number of entries
  // written; 0 without touching the disk when ZipName is blank.
  int Pack();

  // Packs the list into `sink`, in one pass: an entry's compressed data
  // wait for its local header in memory or, beyond a small bound, in an
  // unnamed file in `spoolFolder` (empty: the current folder), which
  // should be on the file system that receives the archive. ZipName is
  // not used.
  int Pack(interfaces::IArchiveSink& sink, const std::string& spoolFolder);

  // The list entries that the last Pack left out (missing, a folder,
  // unreadable, a second file with a name already packed, the same path
  // twice, an empty entry, a pattern that matches nothing), with the reason.
  using Skipped = SkippedFile;
  const std::vector<Skipped>& SkippedFiles() const;

  // The entries of the archive the last Pack wrote, in archive order.
  const std::vector<TZipHeaderInfo>& PackedEntries() const;
  const TEndCentral& PackedEndCentral() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
