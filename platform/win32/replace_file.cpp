// Crash-safe replacement of small text files on Windows.
#include "platform/replace_file.h"

#include <windows.h>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/random_number.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// With 64 random bits a taken name is already rare; this many in a row
// means something else is wrong.
constexpr int kNameAttempts = 64;

// Writes `bytes` to a new temporary file beside `target`, flushes it to the
// device and moves it over `target` (a link there is replaced, not
// followed). On failure the temporary file is gone and `target` untouched.
std::error_code WriteAndReplace(const std::string& target, const std::string& bytes) {
  const std::string folder = FolderPart(target);
  std::string temporary;
  File file;
  std::error_code error = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < kNameAttempts && error == std::errc::file_exists; ++attempt) {
    temporary = JoinPath(folder, TemporaryFileName());
    error = File::TryOpen(temporary, File::Mode::CreateExclusive, file);
  }
  if (error) {
    return error;
  }
  try {
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) {
      error = std::make_error_code(std::errc::no_space_on_device);
    } else {
      file.Sync();
      file.Close();
    }
  } catch (const EFileError& failure) {
    error = failure.code();
  }
  if (!error && !::MoveFileExW(Widen(temporary).c_str(), Widen(target).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastWin32Error();
  }
  if (error) {
    file = File();
    RemoveFile(temporary);
  }
  return error;
}

// Writes over the old bytes and only then cuts the file to length, so it is
// never empty on the way; without the guarantee of WriteAndReplace().
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  File file;
  if (File::TryOpen(target, File::Mode::ReadWrite, file)) {
    return false;
  }
  try {
    if (file.Write(bytes.data(), bytes.size()) != bytes.size() ||
        !::SetEndOfFile(ToHandle(file.Handle()))) {
      return false;
    }
    file.Sync();
    file.Close();
  } catch (const EFileError&) {
    return false;
  }
  return true;
}

}  // namespace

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
  const std::error_code error = WriteAndReplace(target, bytes);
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
  return !WriteAndReplace(path, bytes);
}

}  // namespace platform
