// The writer's list check: paths and patterns to files, and what is skipped.
#include "archive/pack_list.h"

#include <set>
#include <string_view>

#include "platform/dir_search.h"
#include "platform/file_system.h"

namespace archive {

namespace {

bool IsPattern(std::string_view entry) {
  return entry.find_first_of("*?<>|") != std::string_view::npos;
}

// Appends the files in `folder` (with its trailing "/", or empty for the
// current folder) whose names match, then those of its subfolders when asked.
void ExpandPattern(const std::string& folder, const std::string& namePattern, bool recurse,
                   std::vector<std::string>& found) {
  const bool matchDotNames = !namePattern.empty() && namePattern.front() == '.';
  const auto entries = platform::ListFolderEntries(folder);
  for (const auto& entry : entries) {
    if (entry.kind != platform::FolderEntry::Kind::File) continue;
    if (entry.name.front() == '.' && !matchDotNames) continue;
    if (platform::WildcardMatch(namePattern, entry.name)) {
      found.push_back(platform::JoinPath(folder, entry.name));
    }
  }
  if (!recurse) return;
  for (const auto& entry : entries) {
    if (entry.kind != platform::FolderEntry::Kind::Folder || entry.name.front() == '.') continue;
    ExpandPattern(platform::WithTrailingSeparator(platform::JoinPath(folder, entry.name)),
                  namePattern, recurse, found);
  }
}

}  // namespace

PackList CheckPackList(const std::vector<std::string>& entries) {
  PackList list;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    if (!seen.insert(path).second) {
      list.skipped.push_back({path, SkipReason::ListedTwice, "the same file is listed twice"});
      return;
    }
    list.files.push_back(path);
  };

  std::vector<std::string> patterns;
  for (const auto& entry : entries) {
    if (entry.empty()) {
      list.skipped.push_back({entry, SkipReason::EmptyEntry, "empty list entry"});
    } else if (platform::FileExists(entry)) {
      // A file that exists is that file, whatever characters its name holds.
      add(entry);
    } else if (IsPattern(entry)) {
      patterns.push_back(entry);
    } else if (platform::DirectoryExists(entry) || entry.back() == '/') {
      list.skipped.push_back({entry, SkipReason::Folder, "is a folder"});
    } else if (platform::PathExists(entry)) {
      list.skipped.push_back({entry, SkipReason::NotRegular, "is not a regular file"});
    } else {
      list.skipped.push_back({entry, SkipReason::NotFound, "not found"});
    }
  }

  for (const auto& entry : patterns) {
    std::string pattern = entry;
    bool recurse = false;
    if (pattern.front() == '>' || pattern.front() == '|') {
      recurse = pattern.front() == '>';
      pattern.erase(0, 1);
    }
    std::vector<std::string> found;
    const std::string namePattern = platform::FileNamePart(pattern);
    if (!namePattern.empty()) {
      ExpandPattern(platform::FolderPart(pattern), namePattern, recurse, found);
    }
    if (found.empty()) {
      list.skipped.push_back({entry, SkipReason::NoMatch, "no file matches"});
    }
    for (const auto& path : found) {
      add(path);
    }
  }
  return list;
}

}  // namespace archive
