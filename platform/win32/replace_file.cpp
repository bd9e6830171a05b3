// Crash-safe replacement of small text files on Windows.
#include "platform/replace_file.h"

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/replace_file_internal.h"
#include "platform/win32/file_facts.h"

namespace platform {

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  std::string target = path;
  if (IsLink(path)) {
    // The file the link leads to is replaced, so the link stays; a link
    // that leads nowhere is replaced itself.
    const AttributeHandle handle(path, true);
    if (handle.IsOpen()) {
      if (std::string final = FinalPath(handle.Get()); !final.empty()) {
        target = std::move(final);
      }
    }
  }
  const auto existing = DescribePath(target);
  // Refused: something there that is no writable file, or that cannot even
  // be looked at, unless it is a link that leads nowhere (replaced itself).
  if (existing ? !existing->IsRegular() || existing->IsReadOnly()
               : PathExists(target) && !IsLink(target)) {
    return false;
  }
  if (existing) {
    // A file its user may not write is not replaced behind its back.
    File probe;
    if (File::TryOpen(target, File::Mode::ReadWrite, probe)) {
      return false;
    }
  }
  const std::error_code error = WriteAndReplace(target, bytes, AtomicFile::Visibility::Default);
  if (!error) {
    return true;
  }
  // The folder does not let us put a new file beside the old one, but the
  // file itself may be written: write it in place.
  return existing && error == std::errc::permission_denied && WriteInPlace(target, bytes);
}

bool ReplacePrivateFileContents(const std::string& path, const std::string& bytes) {
  const std::string folder = FolderPart(path);
  if (!folder.empty() && !DirectoryExists(folder) && !CreateDirectories(folder)) {
    return false;
  }
  return !WriteAndReplace(path, bytes, AtomicFile::Visibility::OwnerOnly);
}

}  // namespace platform
