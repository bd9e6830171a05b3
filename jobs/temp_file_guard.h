// Removes a temporary file when the job that owns it leaves, by any way,
// exceptions included. The file may or may not exist by then.
#pragma once

#include <string>
#include <utility>

#include "platform/file_system.h"

namespace jobs {

class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() { platform::RemoveFile(path_); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  const std::string& Path() const { return path_; }
  // Removes the file now, before the job tells the user its outcome: a
  // message box may stay open for a long time.
  void Remove() const { platform::RemoveFile(path_); }

 private:
  std::string path_;
};

}  // namespace jobs
