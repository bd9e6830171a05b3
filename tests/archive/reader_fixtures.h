// Small helpers shared by the reader tests: fixture paths, copies of
// fixtures into a scratch folder, an extraction into a folder made for it, a
// listing of what extraction left, a snapshot of a folder to compare before
// and after, and what an archive's entries decode to.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/entry_decoder.h"
#include "archive/safe_names.h"
#include "archive/zip_directory.h"
#include "platform/made_folders.h"
#include "support/folder_snapshot.h"
#include "support/system_values.h"
#include "support/test_support.h"

namespace reader_test {

inline std::string Fixture(const std::string& name) {
  return std::string(LOMRE_TEST_DATA) + "/" + name;
}

// Copies a fixture into `dir` so each test reads its own file.
inline std::string CopyFixture(const testing_support::TempDir& dir, const std::string& name) {
  std::string target = dir / name;
  std::filesystem::copy_file(Fixture(name), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

// Extracts into DestDir as the opening job does: DestDir and the parents it
// lacks are made first, and go again unless every entry is in place.
inline archive::ExtractionResult ExtractIntoMadeFolder(archive::TArchiveReader& reader) {
  platform::MadeFolders made(reader.DestDir());
  archive::ExtractionResult result = reader.ExtractAllOrNothing();
  if (result.outcome == archive::ExtractionResult::Outcome::Done) {
    made.Keep();
  }
  return result;
}

// Every path below `root`, relative to it, sorted; folders end with "/".
inline std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    // Forward slashes on every system, so one list of expected paths holds.
    std::string rel = std::filesystem::relative(item.path(), root).generic_string();
    if (item.is_directory() && !item.is_symlink()) {
      rel += "/";
    }
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// True when a leftover temporary file of an extraction is in `folder`.
inline bool HasTemporaryFiles(const std::string& folder) {
  for (const auto& name : testing_support::ListFolder(folder)) {
    if (name.rfind(".~", 0) == 0) {
      return true;
    }
  }
  return false;
}

// Everything below `root` that an extraction could change, by relative
// path (testing_support::TreeSnapshot).
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
  return testing_support::TreeSnapshot(root);
}

// What each file entry of `zip` decodes to, by the name it is extracted
// under (a later entry of the same name wins). Entries that do not pass are
// left out.
inline std::map<std::string, std::string> DecodedEntries(const std::string& zip) {
  archive::ArchiveInput input(zip);
  const auto directory = archive::ReadZipDirectory(input);
  std::map<std::string, std::string> out;
  for (const auto& entry : directory.entries) {
    if (!archive::IsCreatableFileName(entry.fileName)) {
      continue;
    }
    std::string bytes;
    const auto sink = [&bytes](const unsigned char* data, std::size_t size) {
      bytes.append(reinterpret_cast<const char*>(data), size);
    };
    if (archive::DecodeEntry(input, entry, sink, {}) == archive::DecodeResult::Passed) {
      out[entry.fileName] = bytes;
    }
  }
  return out;
}

}  // namespace reader_test
