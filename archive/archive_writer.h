// Packs a list of files into one new ZIP archive (Deflate through zlib,
// Zip64 where sizes demand it). Files that cannot be packed are left out and
// named by SkippedFiles(); failures that stop packing are raised as
// EArchiveError and leave no archive file behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace archive {

class TArchiveWriter : public TArchiveReader {
 public:
  TArchiveWriter();
  ~TArchiveWriter() override;

  void SetZipName(const std::string& name) override;

  // Paths of files to pack, in order; patterns with "*" and "?" are expanded.
  void SetFilesList(const std::vector<std::string>& files);
  const std::vector<std::string>& FilesList() const;

  // Deflate level, 6 by default.
  void SetPackLevel(int level);

  // Creates the archive exclusively (owner-only) and packs the list. Returns
  // the number of entries written; 0 without touching the disk when
  // ZipName is blank.
  int Pack();

  // The list entries that were not packed (missing, unreadable, a second
  // file with a name already packed), with the reason.
  struct Skipped {
    std::string path;
    std::string reason;
  };
  const std::vector<Skipped>& SkippedFiles() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
