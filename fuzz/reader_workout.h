// What both fuzz targets share: a scratch folder for the input and the target
// folder, and the run of the archive reader over whatever it is given, which
// aborts (a finding) on anything but a result or an archive or file error,
// and on any file left where it should not be.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "platform/file_handle.h"

namespace fuzzing {

namespace fs = std::filesystem;

// One scratch folder for the whole run: the input file and the target folder.
class Workspace {
 public:
  Workspace(const std::string& prefix, std::string inputName) : inputName_(std::move(inputName)) {
    root_ = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(root_ / "dest");
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string Dest() const { return (root_ / "dest").string(); }

  // Writes the fuzzer's bytes to the input file and returns its path.
  std::string WriteInput(const std::uint8_t* data, std::size_t size) const {
    const std::string path = (root_ / inputName_).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
  }

  // Aborts when anything but the input and the target folder is in the
  // scratch folder, or the target holds anything but plain files named after
  // entries (a leftover temporary file has a name of its own); then empties
  // the target for the next input.
  void CheckAndClean(const std::set<std::string>& entryNames) const {
    for (const auto& item : fs::directory_iterator(root_)) {
      const auto name = item.path().filename().string();
      if (name != inputName_ && name != "dest") {
        std::abort();
      }
    }
    for (const auto& item : fs::directory_iterator(root_ / "dest")) {
      const auto name = item.path().filename().string();
      if (entryNames.count(name) == 0 || !item.is_regular_file() || item.is_symlink()) {
        std::abort();
      }
      std::error_code ec;
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove(item.path(), ec);
    }
  }

 private:
  fs::path root_;
  std::string inputName_;
};

template <typename Op>
void Tolerate(Op op) {
  try {
    op();
  } catch (const archive::EArchiveError&) {  // EListError included
  } catch (const platform::FileError&) {
  }
}

// Reads the directory and every name, tests every entry, then runs
// `extract` (the reader's extraction of choice), and checks the workspace.
template <typename Extract>
void WorkOut(archive::TArchiveReader& reader, const Workspace& ws, Extract extract) {
  reader.SetDestDir(ws.Dest());
  Tolerate([&] {
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      (void)reader.EntryFileName(i);
    }
  });
  Tolerate([&] { (void)reader.TestAll(); });
  Tolerate(extract);
  std::set<std::string> names;
  for (const auto& entry : reader.Entries()) {
    names.insert(entry.fileName);
  }
  ws.CheckAndClean(names);
}

}  // namespace fuzzing
