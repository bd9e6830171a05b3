// What the targets that open archives into a folder share: the fuzzer's
// bytes as a source, the folder they open into, and looks at it to compare
// before and after.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/archive_input.h"
#include "archive/entry_decoder.h"
#include "archive/entry_list.h"
#include "archive/safe_names.h"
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

// Most inputs run on one thread, which is fastest to fuzz; one in eight
// takes the path where workers decode small entries and the relay writes
// large ones (the engine reads the count each time it runs).
inline void ChooseThreads(std::size_t size) {
  ::setenv("LOMRE_THREADS", size % 8 == 3 ? "2" : "1", 1);
}

// Reports what `target` found and ends the run: libFuzzer keeps the input.
[[noreturn]] inline void Finding(const char* target, const char* what,
                                 const std::string& detail = {}) {
  std::fprintf(stderr, "%s: %s %s\n", target, what, detail.c_str());
  std::abort();
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything below `root`, by path below it: kind and mode, and for a file
// its time and bytes. An item that vanishes while it is listed is a finding
// of `target`.
inline std::map<std::string, std::string> Snapshot(const std::string& root, const char* target) {
  std::map<std::string, std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      Finding(target, "a file vanished while the folder was listed:", path);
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

// Removes the folder `dest` and everything in it (a link, not what it
// points to); false when it is still there.
inline bool Clear(const std::string& dest) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dest, ec))) {
    return true;
  }
  fs::remove_all(dest, ec);
  return !fs::exists(fs::symlink_status(dest, ec));
}

// Each file's bytes by its name.
using Files = std::map<std::string, std::string>;

// What stands at the name of the first entry before an open: a file as at
// every other entry's name, or something the open must refuse to replace
// (the real folder's refusals, each with its own error).
enum class Plant : std::uint8_t {
  File,        // a plain file, like the others
  Folder,      // an empty folder
  FullFolder,  // a folder that holds a file
  Fifo,        // a named pipe
  Link,        // a symbolic link to another file of the folder
  OthersFile,  // a file of another user in a folder every user may write
  Count
};

inline Plant PlantOf(std::uint64_t choice) {
  return static_cast<Plant>(choice % static_cast<std::uint64_t>(Plant::Count));
}

// A mark for what is held at a name that is no file (its bytes are never
// read: a pipe would wait).
inline constexpr const char* kNotAFile = "\x01 not a file";

// Fills `dest` as an open finds it: a file of every other entry's name (one
// of them read-only, which the open must not replace), `plant` at the first
// entry's, and one more file. What each name holds.
inline Files PrepareFolder(const std::string& dest, const archive::EntryList& entries,
                           Plant plant = Plant::File) {
  namespace fs = std::filesystem;
  fs::create_directory(dest);
  std::ofstream(dest + "/keep.txt", std::ios::binary) << "not in the archive\n";
  for (std::size_t i = 0; i < entries.size() && i < 16; i += 2) {
    const std::string name = entries[i].fileName;
    if (!archive::IsCreatableFileName(name) || name == "keep.txt") {
      continue;
    }
    const std::string path = dest + "/" + name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
      continue;
    }
    const Plant here = i == 0 ? plant : Plant::File;
    switch (here) {
      case Plant::Folder:
        fs::create_directory(path, ec);
        continue;
      case Plant::FullFolder:
        fs::create_directory(path, ec);
        std::ofstream(path + "/inside", std::ios::binary) << "in the way\n";
        continue;
      case Plant::Fifo:
        ::mkfifo(path.c_str(), 0644);
        continue;
      case Plant::Link:
        // Replaced as a name, never written through: keep.txt stays.
        fs::create_symlink("keep.txt", path, ec);
        continue;
      default:
        break;
    }
    std::ofstream(path, std::ios::binary) << "old " << i << "\n";
    if (i % 8 == 6) {
      ::chmod(path.c_str(), 0444);
    }
    if (here == Plant::OthersFile) {
      // Root leaves alone a file of anyone but root or the folder's owner
      // in a folder others may write (elsewhere this is a plain file).
      ::chmod(dest.c_str(), 0777);
      (void)::chown(path.c_str(), 4242, 4242);
    }
  }
  Files held;
  for (const auto& item : fs::directory_iterator(dest)) {
    const auto kind = fs::symlink_status(item.path()).type();
    held[item.path().filename().string()] =
        kind == fs::file_type::regular || kind == fs::file_type::symlink
            ? ReadWhole(item.path().string())
            : std::string(kNotAFile);
  }
  return held;
}

// Why a folder that a successful open left is wrong, or nothing: `files`
// are what it held before; a file of an entry's name must hold what the
// last entry of that name decodes to, every other file be as it was, and
// nothing else be there. On success `files` are what the folder holds.
inline std::optional<std::string> WrongAfterOpen(interfaces::IByteSource& source,
                                                 const archive::EntryList& entries,
                                                 const std::string& dest, Files& files) {
  namespace fs = std::filesystem;
  archive::ArchiveInput input(source);
  for (const auto& entry : entries) {
    if (entry.fileName.empty()) {
      continue;
    }
    std::string bytes;
    const auto sink = [&bytes](const unsigned char* out, std::size_t count) {
      bytes.append(reinterpret_cast<const char*>(out), count);
    };
    if (archive::DecodeEntry(input, entry, sink, {}) != archive::DecodeResult::Passed) {
      return "the open succeeded over an entry that does not decode: " + entry.fileName;
    }
    files[entry.fileName] = std::move(bytes);
  }
  std::size_t seen = 0;
  for (const auto& item : fs::directory_iterator(dest)) {
    const std::string name = item.path().filename().string();
    const auto it = files.find(name);
    if (it == files.end() || item.is_symlink() || !item.is_regular_file()) {
      return "a stray file in the target folder: " + name;
    }
    if (ReadWhole(item.path().string()) != it->second) {
      return "a file differs from what its entry decodes to: " + name;
    }
    ++seen;
  }
  if (seen != files.size()) {
    return std::string("a file is missing from the target folder");
  }
  return std::nullopt;
}

}  // namespace fuzzing
