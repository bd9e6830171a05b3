// Feeds arbitrary bytes to the decrypting view as a container, under a fixed
// key: the padding check, the view's seeking and the archive reader behind
// it must end in a result or an archive or file error, never in a crash,
// and must never write outside the target folder or leave a temporary file
// behind.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "crypto/container_view.h"
#include "jobs/container.h"
#include "platform/file_handle.h"

namespace {

namespace fs = std::filesystem;

// The SHA-256 digest of "pw": scripts/run-fuzz.sh seals its seeds with it.
const std::vector<std::uint8_t> kKey = {
    0x30, 0xc9, 0x52, 0xfa, 0xb1, 0x22, 0xc3, 0xf9, 0x75, 0x9f, 0x02, 0xa6, 0xd9, 0x5c, 0x37, 0x58,
    0xb2, 0x46, 0xb4, 0xfe, 0xe2, 0x39, 0x95, 0x7b, 0x2d, 0x4f, 0xee, 0x46, 0xe2, 0x61, 0x70, 0xc4};

struct Workspace {
  Workspace() {
    root = fs::temp_directory_path() / ("lomre-fuzz-view-" + std::to_string(::getpid()));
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

// Aborts (a finding) when the target holds anything but plain files named
// after entries, or anything but the container and the target is there.
void CheckAndClean(const Workspace& ws, const std::set<std::string>& entryNames) {
  for (const auto& item : fs::directory_iterator(ws.root)) {
    const auto name = item.path().filename().string();
    if (name != "in.orvlomre" && name != "dest") {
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
  const std::string container = (ws.root / "in.orvlomre").string();
  {
    std::ofstream out(container, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const auto view = crypto::ContainerView::Open(container, kKey, jobs::kContainerIv, error);
  if (!view) {
    if (error.empty()) {
      std::abort();  // a refusal must say why
    }
    return 0;
  }
  // Reads at the edges of the archive and across block boundaries.
  const std::uint64_t plain = view->Size();
  if (plain + 1 > size || plain + 16 < size) {
    std::abort();  // the padding removes 1 to 16 bytes
  }
  unsigned char buffer[64];
  for (const std::uint64_t at : {std::uint64_t{0}, plain / 2, plain > 17 ? plain - 17 : 0, plain}) {
    if (view->ReadAt(at, buffer, sizeof buffer) !=
        std::min<std::uint64_t>(sizeof buffer, plain - at)) {
      std::abort();
    }
  }

  archive::TArchiveReader reader;
  reader.SetSource(view.get());
  reader.SetDestDir((ws.root / "dest").string());
  Tolerate([&] {
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      (void)reader.EntryFileName(i);
    }
  });
  Tolerate([&] { (void)reader.TestAll(); });
  Tolerate([&] { (void)reader.ExtractAllOrNothing(); });
  std::set<std::string> names;
  for (const auto& entry : reader.Entries()) {
    names.insert(entry.fileName);
  }
  CheckAndClean(ws, names);
  return 0;
}
