// Whole-file reads and the atomic replacement step, the same on every
// system.
#include "platform/replace_file.h"

#include <vector>

#include "platform/atomic_replace.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"

namespace platform {

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing, LinkPolicy links) {
  if (missing != nullptr) {
    *missing = false;
  }
  if (links == LinkPolicy::Ignore && IsLink(path)) {
    if (missing != nullptr) {
      *missing = true;
    }
    return std::nullopt;
  }
  File file;
  if (const std::error_code error = File::TryOpen(path, File::Mode::Read, file)) {
    if (missing != nullptr) {
      *missing =
          error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    }
    return std::nullopt;
  }
  const auto info = DescribeOpenFile(file);
  if (!info || !info->regular) {
    return std::nullopt;
  }
  std::string content;
  std::vector<char> buffer(16384);
  try {
    while (const std::size_t n = file.Read(buffer.data(), buffer.size())) {
      content.append(buffer.data(), n);
    }
  } catch (const EFileError&) {
    return std::nullopt;
  }
  return content;
}

bool WriteInPlace(const std::string& target, const std::string& bytes) {
  File file;
  if (File::TryOpen(target, File::Mode::ReadWrite, file)) {
    return false;
  }
  try {
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) {
      return false;
    }
    file.Truncate(bytes.size());
    file.Sync();
    file.Close();
  } catch (const EFileError&) {
    return false;
  }
  return true;
}

std::error_code WriteAndReplace(const std::string& target, const std::string& bytes,
                                AtomicFile::Visibility visibility) {
  try {
    AtomicFile file(target, visibility);
    if (file.Stream().Write(bytes.data(), bytes.size()) != bytes.size()) {
      return std::make_error_code(std::errc::no_space_on_device);
    }
    file.Commit(true);
    return {};
  } catch (const EFileError& error) {
    return error.code();
  }
}

}  // namespace platform
