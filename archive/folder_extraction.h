// Extracts every entry of an archive into one open folder, all or nothing.
// Each entry is decoded once into its own exclusive, owner-only temporary
// file in the folder and checked (size and CRC-32). Only when every entry
// has passed are the temporary files renamed into place, one after the
// other, each with its time and attributes; otherwise every temporary file
// is removed and the folder is as it was.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_input.h"
#include "archive/entry_list.h"
#include "archive/target_folder.h"
#include "archive/zip_records.h"
#include "interfaces/progress.h"
#include "platform/open_folder.h"

namespace archive {

struct ExtractionResult {
  enum class Outcome {
    Done,
    DamagedEntry,  // an entry did not decode (damaged, encrypted, unknown method)
    TargetFailed,  // a target cannot be created or replaced
  };
  Outcome outcome = Outcome::Done;
  // The entries behind the outcome, as they can be shown.
  std::vector<std::string> failed;
};

// Extracts `entries` (in list order; a later entry of the same name wins)
// from `input` into `folder`. Progress counts the compressed bytes of the
// entries that are decoded. A target the folder refuses at its check, a
// file it cannot stage or place, is the outcome TargetFailed; a write or
// close that fails (a full disk, a failing medium) raises ECantWriteUCF
// with its cause, and an archive that ends inside an entry
// EFatalUnzipError, after the temporary files are gone. With `threads`
// above 1 small entries are decoded on several threads; the outcome and
// the files do not depend on it.
ExtractionResult ExtractAllOrNothing(ArchiveInput& input, const EntryList& entries,
                                     ITargetFolder& folder,
                                     const interfaces::ProgressCallback& progress,
                                     unsigned threads);
// The same into the open folder itself (OpenTargetFolder).
ExtractionResult ExtractAllOrNothing(ArchiveInput& input, const EntryList& entries,
                                     platform::OpenFolder& folder,
                                     const interfaces::ProgressCallback& progress,
                                     unsigned threads);

// Decodes and checks `entries` as ExtractAllOrNothing does, writing
// nothing: Done when every entry passed, else DamagedEntry with the
// entries that did not. Raises as ExtractAllOrNothing does.
ExtractionResult CheckAll(ArchiveInput& input, const EntryList& entries,
                          const interfaces::ProgressCallback& progress, unsigned threads);

}  // namespace archive
