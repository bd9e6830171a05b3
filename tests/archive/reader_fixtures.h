// Small helpers shared by the reader tests: fixture paths, copies of
// fixtures into a scratch folder, an extraction into a folder made for it, a
// listing of what extraction left, a snapshot of a folder to compare before
// and after, and what an archive's entries decode to.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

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
// path: the kind, the permission bits, the time and the bytes of each file,
// the target of each link. Two equal snapshots mean the tree is byte for
// byte as it was. A missing `root` gives an empty snapshot; the folder's
// own time is left out, since temporary files come and go in it.
#ifdef _WIN32
// On Windows: the attributes in place of the permission bits, the last
// write time as Windows keeps it, no links made by the tests.
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code error;
  if (!std::filesystem::exists(testing_support::PathOf(root), error)) {
    return out;
  }
  out["."] = "root";
  for (const auto& [path, item] : testing_support::SnapshotOf(root)) {
    std::string what = item.kind + " " + std::to_string(item.mode) + " ";
    if (item.kind == "file") {
      what += std::to_string(item.mtimeNs) + " ";
    }
    out[path] = what + item.content;
  }
  return out;
}
#else
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  struct stat top {};
  if (::lstat(root.c_str(), &top) != 0) {
    return out;
  }
  out["."] = std::to_string(top.st_mode);
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      out[path] = "vanished";
      continue;
    }
    std::string what = std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) {
      what += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
              testing_support::ReadFile(path);
    } else if (S_ISLNK(st.st_mode)) {
      what += std::filesystem::read_symlink(item.path()).string();
    }
    out[std::filesystem::relative(item.path(), root).string()] = what;
  }
  return out;
}
#endif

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
