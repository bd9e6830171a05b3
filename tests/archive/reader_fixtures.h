// Small helpers shared by the reader tests: fixture paths, copies of
// fixtures into a scratch folder, and a listing of what extraction left.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// Every path below `root`, relative to it, sorted; folders end with "/".
inline std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = std::filesystem::relative(item.path(), root).string();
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

}  // namespace reader_test
