// Wildcard matching, and the order in which a folder's entries are listed.
#include "platform/dir_search.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/dir_search_internal.h"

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
  std::vector<FolderEntry> entries = ReadFolderEntries(folder.empty() ? std::string(".") : folder);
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
