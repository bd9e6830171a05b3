// The writer's list check: turns the caller's list of paths and patterns
// into the files to pack, in order, and names every entry that cannot be
// packed with a short reason.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace archive {

// Why a list entry was left out.
enum class SkipReason {
  ListedTwice,  // the same path came earlier in the list
  EmptyEntry,
  Folder,
  NotRegular,  // a device, pipe or socket
  NotFound,
  NoMatch,          // a pattern that matches no file
  InvalidName,      // the file name is not valid UTF-8
  SeparatorInName,  // the file name holds a "\", which archives read as a folder
  NameTaken,        // a file of the same name is already packed
  CannotOpen,
};

// A list entry that was left out, and why; `reason` says it in English,
// `code` is the system's answer when the file could not be opened.
struct SkippedFile {
  std::string path;
  SkipReason kind = SkipReason::NotFound;
  std::string reason;
  std::error_code code = {};
};

struct PackList {
  std::vector<std::string> files;  // existing regular files, each path once
  std::vector<SkippedFile> skipped;
};

// Checks the list in order. An entry that names an existing file is that
// file, even when its name holds a wildcard character. Any other entry
// holding "*", "?", "<", ">" or "|" is a pattern: its matches in its folder are appended after all
// plain entries (a leading ">" also searches the subfolders, a leading "|" forbids that; names that
// begin with "." match only a pattern that begins with "."). A plain entry must name an existing
// regular file; an entry that is empty, names a folder or anything else, is missing, or repeats an
// earlier path is skipped. A pattern that matches no file is skipped too.
PackList CheckPackList(const std::vector<std::string>& entries);

}  // namespace archive
