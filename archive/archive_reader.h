// Reads a ZIP archive: its directory, a test of every entry, and extraction
// of all entries into one folder. Failures that stop an operation are raised
// as EArchiveError (archive_error.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_input.h"
#include "archive/folder_extraction.h"
#include "archive/zip_records.h"
#include "interfaces/byte_source.h"
#include "interfaces/progress.h"

namespace archive {

enum class OverwriteMode { Prompt, Always, Never, IfNewer, IfOlder };

// Asked, in OverwriteMode::Prompt, whether the existing file of this name
// may be replaced. The library never asks the user itself: without a
// prompt, Prompt leaves existing files alone.
using OverwritePrompt = std::function<bool(const std::string& fileName)>;

class TArchiveReader {
 public:
  TArchiveReader();
  virtual ~TArchiveReader();
  TArchiveReader(const TArchiveReader&) = delete;
  TArchiveReader& operator=(const TArchiveReader&) = delete;

  const std::string& ZipName() const;
  // Forgets the directory read before unless the name is the same text.
  virtual void SetZipName(const std::string& name);

  // Reads the archive from `source` (kept alive by the caller) instead of
  // the file ZipName; nullptr goes back to the file. Forgets the directory.
  void SetSource(interfaces::IByteSource* source);

  const std::string& DestDir() const;
  // One trailing "/" is removed (but "/" itself stays). An empty folder
  // means the current folder.
  void SetDestDir(const std::string& folder);

  OverwriteMode Overwrite() const;
  void SetOverwriteMode(OverwriteMode mode);
  void SetOverwritePrompt(OverwritePrompt prompt);

  // Reports as entries are read: compressed bytes so far and of the whole
  // archive. A writer reports its packing through the same callback: source
  // bytes read so far and those of the files it packs.
  void SetProgress(interfaces::ProgressCallback progress);

  // True when the archive has at least one entry and every entry decodes
  // with matching size and CRC-32. Nothing on disk changes.
  bool TestAll();
  // Reads the directory unless the one held is still current. An archive
  // without an end record is taken as one with no entries.
  void ReadDirectory();
  int EntryCount() const;
  // File name of entry i without any folder part; raises EListError
  // "Index %d is out of range" outside 0..EntryCount()-1.
  std::string EntryFileName(int index) const;
  // Extracts every entry into DestDir (created with its parents when
  // missing), each under a temporary name that is checked and then renamed
  // over the target; only the file-name part of a stored name is used, so
  // nothing is written outside DestDir. A read-only file in the way is not
  // replaced. Returns the number of entries extracted (folder entries count
  // without creating anything); entries that could not be extracted are
  // listed by FailedEntries(). A full disk raises ECantWriteUCF after the
  // partial file is removed.
  int ExtractAll();
  // Extracts every entry into DestDir (created with its parents when
  // missing) all or nothing, through an open descriptor of the folder:
  // see folder_extraction.h. Worker threads: platform::WorkerThreadCount().
  ExtractionResult ExtractAllOrNothing();
  // Names of the entries that the last ExtractAll did not extract.
  const std::vector<std::string>& FailedEntries() const;

  const std::vector<TZipHeaderInfo>& Entries() const;
  const TEndCentral& EndCentral() const;

 protected:
  const interfaces::ProgressCallback& Progress() const;

 private:
  ExtractionResult ExtractInto(ArchiveInput& input, const std::string& folder);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
