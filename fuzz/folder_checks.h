// What the targets that open archives into a folder share: the fuzzer's
// bytes as a source, and a look at a folder to compare before and after.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "interfaces/byte_source.h"

namespace fuzzing {

// The fuzzer's bytes as an archive, without a file.
class MemorySource final : public interfaces::IByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (offset >= size_) {
      return 0;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, size_ - static_cast<std::size_t>(offset)));
    std::memcpy(buffer, data_ + offset, count);
    return count;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything below `root`, by path below it: kind and mode, and for a file
// its time and bytes. Nothing when an item vanished while it was listed.
inline std::optional<std::map<std::string, std::string>> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      return std::nullopt;
    }
    std::string what = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      what += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
              " " + ReadWhole(path);
    }
    out[path.substr(root.size())] = what;
  }
  return out;
}

// Removes the folder `dest` and the files in it; false when it is still
// there.
inline bool Clear(const std::string& dest) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dest, ec))) {
    return true;
  }
  for (const auto& item : fs::directory_iterator(dest, ec)) {
    fs::remove(item.path(), ec);
  }
  fs::remove(dest, ec);
  return !fs::exists(fs::symlink_status(dest, ec));
}

}  // namespace fuzzing
