// Feeds arbitrary bytes to the archive reader as an archive file: reading
// the directory, testing and extracting must end in a result or an archive
// or file error, never in a crash, and must never write outside the target
// folder or leave a temporary file behind.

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

namespace {

namespace fs = std::filesystem;

// One scratch folder for the whole run: the archive and the target folder.
struct Workspace {
  Workspace() {
    root = fs::temp_directory_path() / ("lomre-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "dest");
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  fs::path root;
};

template <typename Op>
void Tolerate(Op op) {
  try {
    op();
  } catch (const archive::EArchiveError&) {  // EListError included
  } catch (const platform::FileError&) {
  }
}

// Aborts (a finding) when anything but the archive and the target folder
// is in the scratch folder, or the target holds anything but plain files
// named after entries (a leftover temporary file has a name of its own).
void CheckAndClean(const Workspace& ws, const std::set<std::string>& entryNames) {
  for (const auto& item : fs::directory_iterator(ws.root)) {
    const auto name = item.path().filename().string();
    if (name != "in.zip" && name != "dest") {
      std::abort();
    }
  }
  for (const auto& item : fs::directory_iterator(ws.root / "dest")) {
    const auto name = item.path().filename().string();
    if (entryNames.count(name) == 0 || !item.is_regular_file() || item.is_symlink()) {
      std::abort();
    }
    std::error_code ec;
    fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove(item.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace ws;
  const std::string zip = (ws.root / "in.zip").string();
  {
    std::ofstream out(zip, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  archive::TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir((ws.root / "dest").string());
  Tolerate([&] {
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      (void)reader.EntryFileName(i);
    }
  });
  Tolerate([&] { (void)reader.TestAll(); });
  reader.SetZipName(zip);
  reader.SetOverwriteMode(archive::OverwriteMode::Always);
  Tolerate([&] { (void)reader.ExtractAll(); });
  std::set<std::string> names;
  for (const auto& entry : reader.Entries()) {
    names.insert(entry.fileName);
  }
  CheckAndClean(ws, names);
  return 0;
}
