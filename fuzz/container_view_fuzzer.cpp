// Feeds arbitrary bytes to the decrypting view as a container, under the
// key of a fixed password: the padding check, the view's seeking and the archive reader behind
// it must end in a result or an archive or file error, never in a crash,
// and must never write outside the target folder or leave a temporary file
// behind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "crypto/container_view.h"
#include "crypto/crypto_error.h"
#include "crypto/openssl_crypt.h"
#include "fuzz/reader_workout.h"

namespace {

// scripts/run-fuzz.sh seals its seeds with this password.
constexpr const char* kPassword = "pw";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::Workspace ws("lomre-fuzz-view-", "in.orvlomre");
  const std::string container = ws.WriteInput(data, size);
  static const std::unique_ptr<crypto::OpenSslCrypt> crypt = [] {
    auto made = crypto::OpenSslCrypt::Create();
    made->SetContainerPassword(kPassword);
    return made;
  }();
  std::unique_ptr<crypto::ContainerView> view;
  try {
    view = crypt->OpenDecryptView(container);
  } catch (const crypto::ECryptoError& refusal) {
    if (std::string(refusal.what()).empty()) {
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
