// Reads a ZIP archive: its directory, a test of every entry, and extraction
// of all entries into one folder, all or nothing. The test and the
// extraction run the one engine of folder_extraction.h. Failures that stop
// an operation are raised as EArchiveError (archive_error.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_input.h"
#include "archive/entry_list.h"
#include "archive/folder_extraction.h"
#include "archive/zip_records.h"
#include "interfaces/byte_source.h"
#include "interfaces/progress.h"

namespace archive {

class TArchiveReader {
 public:
  TArchiveReader();
  ~TArchiveReader();
  TArchiveReader(const TArchiveReader&) = delete;
  TArchiveReader& operator=(const TArchiveReader&) = delete;

  const std::string& ZipName() const;
  // Forgets the directory read before unless the name is the same text.
  void SetZipName(const std::string& name);

  // Reads the archive from `source` (kept alive by the caller) instead of
  // the file ZipName; nullptr goes back to the file. Forgets the directory.
  void SetSource(interfaces::IByteSource* source);

  const std::string& DestDir() const;
  // One trailing "/" is removed (but "/" itself stays). An empty folder
  // means the current folder.
  void SetDestDir(const std::string& folder);

  // Reports as entries are read: compressed bytes so far and of the whole
  // archive.
  void SetProgress(interfaces::ProgressCallback progress);

  // True when the archive has at least one entry and every entry decodes
  // with matching size and CRC-32. Nothing on disk changes. Raises, as the
  // extraction does, when the archive ends inside an entry or its Deflate
  // data are invalid.
  bool TestAll();
  // Reads the directory unless the one held is still current. An archive
  // without an end record is taken as one with no entries.
  void ReadDirectory();
  int EntryCount() const;
  // File name of entry i without any folder part; raises EListError
  // "Index %d is out of range" outside 0..EntryCount()-1.
  std::string EntryFileName(int index) const;
  // Extracts every entry into DestDir all or nothing, through an open
  // descriptor of the folder: see folder_extraction.h. DestDir is the
  // caller's: it must exist (a missing one fails every entry as
  // TargetFailed), and a caller that made it removes it again on failure.
  // Only the file-name part of a stored name is used, so nothing is written
  // outside DestDir; folder entries create nothing. When the outcome is not
  // Done, or an error is raised, DestDir is as it was. Worker threads:
  // platform::WorkerThreadCount().
  ExtractionResult ExtractAllOrNothing();

  const EntryList& Entries() const;

 private:
  ExtractionResult ExtractInto(ArchiveInput& input, const std::string& folder);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
