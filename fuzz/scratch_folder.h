// A scratch folder for the whole run of one fuzz target, on a memory file
// system when there is one (/dev/shm), so the files each input makes cost no
// disk I/O. Removed with everything in it when the run ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0
                              ? shm
                              : fs::temp_directory_path();
    root_ = (base / (prefix + std::to_string(::getpid()))).string();
    fs::create_directories(root_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return root_; }
  std::string operator/(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

}  // namespace fuzzing
