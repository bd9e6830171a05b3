// Wildcard matching and listing one folder's entries.
#include "platform/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
namespace platform {

namespace {

// Length of the UTF-8 character starting at `pos` (1 for a stray byte).
std::size_t CharLength(std::string_view text, std::size_t pos) {
  std::size_t length = 1;
  while (pos + length < text.size() &&
         (static_cast<unsigned char>(text[pos + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

bool MatchFrom(std::string_view pattern, std::string_view name) {
  // Iterative matching with one back-tracking point for the last "*".
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && UpperAscii(pattern[p]) == UpperAscii(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      starN += CharLength(name, starN);
      n = starN;
      p = starP;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::string base = folder.empty() ? std::string(".") : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
  if (!dir) {
    return entries;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    struct stat target {};
    struct stat self {};
    const std::string path = JoinPath(base, name);
    if (::lstat(path.c_str(), &self) == 0 && S_ISDIR(self.st_mode)) {
      entry.kind = FolderEntry::Kind::Folder;
    } else if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      entry.kind = FolderEntry::Kind::File;
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    const std::string ua = UpperAscii(a.name);
    const std::string ub = UpperAscii(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return entries;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") {
    return true;
  }
  return MatchFrom(pattern, name);
}

}  // namespace platform
