// Small file and text routines shared by the jobs, the window and the console.
#include "jobs/file_routines.h"

#include <cstdint>
#include <cstdio>

#include "platform/file_handle.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/random_number.h"

namespace jobs {

namespace {

// How many probe names CanWriteToFolder tries before it gives up; with 32
// random bits a clash is already rare.
constexpr int kProbeAttempts = 1000;

// 32 random bits in upper-case hexadecimal, the number part of a name.
std::string RandomHex() {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X",
                static_cast<unsigned>(platform::RandomNumber() & 0xFFFFFFFFU));
  return buffer;
}

}  // namespace

std::vector<std::string> SplitString(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    // Callers never pass an empty separator; keep the text whole if one does.
    if (!text.empty()) {
      pieces.push_back(text);
    }
    return pieces;
  }
  std::string current;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, separator.size(), separator) == 0) {
      pieces.push_back(current);
      current.clear();
      pos += separator.size();
    } else {
      current += text[pos];
      ++pos;
    }
  }
  if (!current.empty()) {
    pieces.push_back(current);
  }
  return pieces;
}

bool CanWriteToFolder(const std::string& folder) {
  static constexpr char kLine[] = "Skrivetilgang?\r\n";
  const std::string base = platform::WithTrailingSeparator(folder);
  std::string probe = base + "asdf.asdf";
  for (int attempt = 0; platform::PathExists(probe); ++attempt) {
    // Someone's own asdf.asdf stays untouched: probe under another name.
    if (attempt >= kProbeAttempts) {
      return false;
    }
    probe = base + "asdf" + RandomHex() + ".asdf";
  }
  try {
    platform::File file;
    if (platform::File::TryOpen(probe, platform::File::Mode::CreateExclusive, file)) {
      return false;
    }
    const std::size_t length = sizeof kLine - 1;
    const bool written = file.Write(kLine, length) == length;
    file.Close();
    platform::RemoveFile(probe);
    return written;
  } catch (const platform::EFileError&) {
    platform::RemoveFile(probe);
    return false;
  }
}

bool IsFileLocked(const std::string& fileName) {
  if (!platform::FileExists(fileName)) {
    return false;
  }
  if (platform::IsReadOnly(fileName)) {
    return true;
  }
  return !platform::CanOpenExclusively(fileName);
}

}  // namespace jobs
