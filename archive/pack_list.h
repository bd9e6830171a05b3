// The writer's list check: turns the caller's list of paths and patterns
// into the files to pack, in order, and names every entry that cannot be
// packed with a short reason.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "platform/file_look.h"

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

// A list entry, or a file a pattern matched, and what one look at its name
// found there.
struct ListEntry {
  std::string path;
  platform::FileLook look;
};

struct PackList {
  // Regular files, each path once, with their size and identity when they
  // were looked at: the writer opens each and checks on the open file that
  // it is still the one looked at.
  std::vector<ListEntry> files;
  std::vector<SkippedFile> skipped;
};

// The entries in order, each looked at once.
std::vector<ListEntry> LookAtList(const std::vector<std::string>& entries);

// Checks the list in order, from what LookAtList found: no entry's name is
// looked at again, only each file a pattern matches, once. An entry that
// names an existing file is that file, even when its name holds a wildcard
// character. Any other entry
// holding "*", "?", "<", ">" or "|" is a pattern: its matches in its folder are appended after all
// plain entries (a leading ">" also searches the subfolders, a leading "|" forbids that; names that
// begin with "." match only a pattern that begins with "."). A plain entry must name an existing
// regular file; an entry that is empty, names a folder or anything else, is missing, or repeats an
// earlier path is skipped. A pattern that matches no file is skipped too.
PackList CheckPackList(const std::vector<ListEntry>& entries);
// The same for a list not looked at yet.
PackList CheckPackList(const std::vector<std::string>& entries);

}  // namespace archive
