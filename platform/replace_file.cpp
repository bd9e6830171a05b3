// Whole-file reads and the atomic replacement step, the same on every
// system.
#include "platform/replace_file.h"

#include <vector>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"
#include "platform/replace_file_internal.h"

namespace platform {

namespace {

// `path` opened for reading when it is a regular file (a link followed only
// where `links` allows); `missing` as ReadWholeFile gives it.
std::optional<File> OpenRegularFile(const std::string& path, LinkPolicy links, bool* missing) {
  if (missing != nullptr) {
    *missing = false;
  }
  // With Ignore, a link counts as missing, just as if nothing had that name.
  if (links == LinkPolicy::Ignore && IsLink(path)) {
    if (missing != nullptr) {
      *missing = true;
    }
    return std::nullopt;
  }
  File file;
  if (const std::error_code error = File::TryOpen(path, File::Mode::ReadWithoutWaiting, file)) {
    if (missing != nullptr) {
      *missing =
          error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    }
    return std::nullopt;
  }
  const auto info = DescribeOpenFile(file);
  // Something other than a regular file is refused with `missing` still false, so the caller can
  // tell it from an absent one.
  if (!info || !info->regular) {
    return std::nullopt;
  }
  return file;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes,
                                         bool* missing, LinkPolicy links) {
  std::optional<File> file = OpenRegularFile(path, links, missing);
  if (!file) {
    return std::nullopt;
  }
  const auto info = DescribeOpenFile(*file);
  if (!info || info->size > maxBytes) {
    return std::nullopt;
  }
  std::string content;
  std::vector<char> buffer(16384);
  try {
    while (const std::size_t n = file->Read(buffer.data(), buffer.size())) {
      // A file that grows while it is read is refused all the same.
      if (n > maxBytes - content.size()) {
        return std::nullopt;
      }
      content.append(buffer.data(), n);
    }
  } catch (const EFileError&) {
    return std::nullopt;
  }
  return content;
}

bool IsReadableFile(const std::string& path, LinkPolicy links) {
  return OpenRegularFile(path, links, nullptr).has_value();
}

// Not atomic: a failure midway can leave the file partly rewritten. ReplaceFileContents comes here
// only when permissions stop WriteAndReplace and the target already exists.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  File file;
  if (File::TryOpen(target, File::Mode::ReadWrite, file)) {
    return false;
  }
  try {
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) {
      return false;
    }
    // Cuts off what is left of longer old contents: 10 bytes written over 25 would otherwise keep
    // the last 15 old ones.
    file.Truncate(bytes.size());
    file.Sync();
    file.Close();
  } catch (const EFileError&) {
    return false;
  }
  return true;
}

// An empty code means success. ReplaceFileContents reads the code to choose its fallback, so
// errors from the file classes are passed on unchanged.
std::error_code WriteAndReplace(const std::string& target, const std::string& bytes,
                                AtomicFile::Visibility visibility) {
  try {
    AtomicFile file(target, visibility);
    if (file.Stream().Write(bytes.data(), bytes.size()) != bytes.size()) {
      // A short write carries no code of its own; this one is not a permission error, so it never
      // leads to writing in place.
      return std::make_error_code(std::errc::no_space_on_device);
    }
    file.Commit(true);
    return {};
  } catch (const EFileError& error) {
    return error.code();
  }
}

}  // namespace platform
