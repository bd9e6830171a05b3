// The writer's list check: paths and patterns to files, and what is skipped.
#include "archive/pack_list.h"

#include <set>
#include <string_view>

#include "platform/dir_search.h"
#include "platform/file_look.h"
#include "platform/file_system.h"

namespace archive {

namespace {

// Sorts list entries into files to pack and skipped ones in two passes: plain entries first, then
// the patterns held back meanwhile. Each pattern is split into folder and name and expanded from
// folder listings, and its matches are looked at before they join the files. Both passes add files
// through one set of paths, so a match that an earlier entry already brought in is reported as a
// repeat.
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
  // A second walk over the same listing puts a folder's own files ahead of those below it. Folders
  // that begin with "." are not entered, even for a pattern that begins with ".".
  for (const auto& entry : entries) {
    if (entry.kind != platform::FolderEntry::Kind::Folder || entry.name.front() == '.') continue;
    ExpandPattern(platform::WithTrailingSeparator(platform::JoinPath(folder, entry.name)),
                  namePattern, recurse, found);
  }
}

}  // namespace

std::vector<ListEntry> LookAtList(const std::vector<std::string>& entries) {
  std::vector<ListEntry> looked;
  looked.reserve(entries.size());
  for (const auto& entry : entries) {
    looked.push_back({entry, platform::LookAt(entry)});
  }
  return looked;
}

PackList CheckPackList(const std::vector<std::string>& entries) {
  return CheckPackList(LookAtList(entries));
}

PackList CheckPackList(const std::vector<ListEntry>& entries) {
  using Kind = platform::FileLook::Kind;
  PackList list;
  std::set<std::string> seen;
  auto add = [&](const ListEntry& file) {
    // Paths are compared as text: plain entries "a.txt" and "./a.txt" count as two files.
    if (!seen.insert(file.path).second) {
      list.skipped.push_back({file.path, SkipReason::ListedTwice, "the same file is listed twice"});
      return;
    }
    list.files.push_back(file);
  };

  std::vector<std::string> patterns;
  for (const auto& [entry, look] : entries) {
    if (entry.empty()) {
      list.skipped.push_back({entry, SkipReason::EmptyEntry, "empty list entry"});
    } else if (look.kind == Kind::File) {
      // A file that exists is that file, whatever characters its name holds.
      add({entry, look});
    } else if (IsPattern(entry)) {
      // An existing folder whose name holds a wildcard character lands here too, because this test
      // comes before the folder test.
      patterns.push_back(entry);
    } else if (look.kind == Kind::Folder || entry.back() == '/') {
      // A missing path written with a trailing "/" is also reported as a folder, not as not found.
      list.skipped.push_back({entry, SkipReason::Folder, "is a folder"});
    } else if (look.kind == Kind::Other) {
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
    // Tested before repeats are dropped: a pattern whose matches are all packed already yields
    // ListedTwice for each, not NoMatch.
    if (found.empty()) {
      list.skipped.push_back({entry, SkipReason::NoMatch, "no file matches"});
    }
    for (const auto& path : found) {
      // The folder's listing found a regular file under this name; one
      // gone since then is not found.
      const platform::FileLook look = platform::LookAt(path);
      if (look.kind != Kind::File) {
        list.skipped.push_back({path, SkipReason::NotFound, "not found"});
        continue;
      }
      add({path, look});
    }
  }
  return list;
}

}  // namespace archive
