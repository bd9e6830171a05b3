// Feeds arbitrary bytes to the decrypting view as a container, under a fixed
// key: the padding check, the view's seeking and the archive reader behind
// it must end in a result or an archive or file error, never in a crash,
// and must never write outside the target folder or leave a temporary file
// behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "crypto/container_view.h"
#include "fuzz/reader_workout.h"
#include "jobs/container.h"

namespace {

// The SHA-256 digest of "pw": scripts/run-fuzz.sh seals its seeds with it.
const std::vector<std::uint8_t> kKey = {
    0x30, 0xc9, 0x52, 0xfa, 0xb1, 0x22, 0xc3, 0xf9, 0x75, 0x9f, 0x02, 0xa6, 0xd9, 0x5c, 0x37, 0x58,
    0xb2, 0x46, 0xb4, 0xfe, 0xe2, 0x39, 0x95, 0x7b, 0x2d, 0x4f, 0xee, 0x46, 0xe2, 0x61, 0x70, 0xc4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::Workspace ws("lomre-fuzz-view-", "in.orvlomre");
  const std::string container = ws.WriteInput(data, size);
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
  fuzzing::WorkOut(reader, ws, [&] { (void)reader.ExtractAllOrNothing(); });
  return 0;
}
