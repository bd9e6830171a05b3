// Feeds arbitrary bytes to the decrypting view as a container, under a fixed
// key: the padding check and the view's seeking, nothing behind it (the
// archive engine has a target of its own). Aborts, a finding, when the view
// and a plain OpenSSL decryption of the whole input disagree on whether the
// padding checks or on any byte, when a refusal does not say why, or when
// reads at the edges, across block boundaries, in odd pieces or at offsets
// the input chooses (forward and back) give other bytes than the whole. The
// fuzz build gives the view a small window, so small inputs cross it.
// For one input in three the container then shrinks under a third view, at
// a read and to a length its last two bytes choose (the disk's short read):
// every read must then give the right bytes or raise a file error, never
// other bytes. Once a run, the view is also opened where it must refuse:
// no file, a folder, a pipe, no cipher, a vector of the wrong length.

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crypto/cipher_component.h"
#include "crypto/cipher_library.h"
#include "crypto/container_view.h"
#include "crypto/crypt_component.h"
#include "crypto/crypto_error.h"
#include "fuzz/scratch_folder.h"
#include "interfaces/byte_source.h"
#include "platform/file_handle.h"

namespace {

// scripts/run-fuzz.sh seals its seeds with this password; kKey is its
// SHA-256 digest, for the plain decryption the view is compared with.
constexpr const char* kPassword = "pw";
const std::vector<std::uint8_t> kKey = {
    0x30, 0xc9, 0x52, 0xfa, 0xb1, 0x22, 0xc3, 0xf9, 0x75, 0x9f, 0x02, 0xa6, 0xd9, 0x5c, 0x37, 0x58,
    0xb2, 0x46, 0xb4, 0xfe, 0xe2, 0x39, 0x95, 0x7b, 0x2d, 0x4f, 0xee, 0x46, 0xe2, 0x61, 0x70, 0xc4};

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "container_view_fuzzer: %s\n", what);
  std::abort();
}

// The whole input decrypted in one go (AES-256-CBC, PKCS#7), or false when
// the padding does not check.
bool DecryptWhole(const std::uint8_t* data, std::size_t size, std::string& plain) {
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
  const auto* iv = reinterpret_cast<const unsigned char*>(crypto::kContainerIv);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kKey.data(), iv) != 1) {
    Finding("the cipher cannot be set up");
  }
  plain.assign(size + 16, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  int written = 0;
  int last = 0;
  if (size > 0 && EVP_DecryptUpdate(ctx.get(), out, &written, data, static_cast<int>(size)) != 1) {
    return false;
  }
  if (EVP_DecryptFinal_ex(ctx.get(), out + written, &last) != 1) {
    return false;
  }
  plain.resize(static_cast<std::size_t>(written + last));
  return true;
}

// Reads `size` bytes at `at` through the view and compares them with the
// whole plaintext.
void ExpectRead(interfaces::IByteSource& view, const std::string& plain, std::uint64_t at,
                std::size_t size) {
  std::vector<char> buffer(size + 1);
  const std::size_t got = view.ReadAt(at, buffer.data(), size);
  const std::size_t want = at >= plain.size() ? 0 : std::min<std::size_t>(size, plain.size() - at);
  if (got != want ||
      std::memcmp(buffer.data(), plain.data() + std::min<std::uint64_t>(at, plain.size()), got) !=
          0) {
    Finding("a read through the view gives other bytes than the whole");
  }
}

// Reads `size` bytes at `at` through a view whose container shrank: the
// bytes of the whole, or a file error.
void ExpectReadOrFileError(interfaces::IByteSource& view, const std::string& plain,
                           std::uint64_t at, std::size_t size) {
  try {
    ExpectRead(view, plain, at, size);
  } catch (const platform::EFileError& error) {
    if (std::string(error.what()).empty()) {
      Finding("a failed read must say why");
    }
  }
}

// The view must refuse `path` (or the cipher and vector it is given), and
// say why.
void ExpectRefusal(const crypto::CipherLibrary* library, const std::string& iv,
                   const std::string& path) {
  try {
    (void)crypto::ContainerView::Open(
        library != nullptr ? library->MakeAesCbc(std::string(kKey.begin(), kKey.end())) : nullptr,
        iv, path);
  } catch (const crypto::ECryptoError& refusal) {
    if (std::string(refusal.what()).empty()) {
      Finding("a refusal must say why");
    }
    return;
  }
  Finding("the view opened what it must refuse");
}

void ExpectRefusals(const fuzzing::ScratchFolder& scratch, const std::string& good) {
  const auto library = crypto::CipherLibrary::Open();
  if (!library) {
    Finding("the cipher library cannot be opened");
  }
  const std::string iv(crypto::kContainerIv, crypto::kAesBlockSize);
  const std::string folder = scratch / "a-folder";
  const std::string pipe = scratch / "a-pipe";
  std::filesystem::create_directory(folder);
  ::mkfifo(pipe.c_str(), 0600);
  ExpectRefusal(library.get(), iv, scratch / "missing");
  ExpectRefusal(library.get(), iv, folder);
  ExpectRefusal(library.get(), iv, pipe);
  ExpectRefusal(nullptr, iv, good);
  ExpectRefusal(library.get(), iv.substr(1), good);
  std::filesystem::remove(folder);
  std::filesystem::remove(pipe);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-view-");
  static const std::string container = scratch / "in.orvlomre";
  std::ofstream(container, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  std::string plain;
  const bool whole = DecryptWhole(data, size, plain);
  // The view as the jobs open it: through the component, under the password
  // whose digest is kKey.
  static const std::unique_ptr<crypto::CipherComponent> crypt = [] {
    auto made = crypto::CipherComponent::Create();
    made->SetContainerPassword(kPassword);
    return made;
  }();
  std::unique_ptr<interfaces::IByteSource> view;
  try {
    view = crypt->OpenDecryptView(container);
  } catch (const crypto::ECryptoError& refusal) {
    if (std::string(refusal.what()).empty()) {
      Finding("a refusal must say why");
    }
    if (whole) {
      Finding("the view refused a container whose padding checks");
    }
    return 0;
  }
  if (!whole) {
    Finding("the view opened a container whose padding does not check");
  }
  if (view->Size() != plain.size()) {
    Finding("the view's size is not that of the plaintext");
  }
  // At the edges, across block boundaries, and past the end.
  const std::uint64_t n = plain.size();
  for (const std::uint64_t at :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{15}, std::uint64_t{16}, std::uint64_t{17},
        n / 2, n > 17 ? n - 17 : 0, n > 0 ? n - 1 : 0, n, n + 5}) {
    ExpectRead(*view, plain, at, 64);
  }
  // In pieces whose length follows the input, so they fall on and across
  // block boundaries differently.
  const std::size_t piece = 1 + (size > 0 ? data[0] % 47 : 0);
  for (std::uint64_t at = 0; at < n; at += piece) {
    ExpectRead(*view, plain, at, piece);
  }
  ExpectRead(*view, plain, 0, static_cast<std::size_t>(n) + 16);

  // A fresh view read as the reader reads it: at offsets the input chooses,
  // forward and back, in small pieces and in runs longer than the view's
  // window, so every window starts somewhere else and is chained from the
  // block before it.
  const std::unique_ptr<interfaces::IByteSource> seeking = crypt->OpenDecryptView(container);
  const std::uint64_t span = n + 32;
  for (std::size_t i = 0; i + 2 < size && i < 3 * 64; i += 3) {
    const std::uint64_t at = ((std::uint64_t{data[i]} << 8) | data[i + 1]) * span / 65536;
    const std::uint8_t shape = data[i + 2];
    // Mostly short reads; one in eight as long as the whole.
    const std::size_t length =
        (shape & 7) == 0 ? static_cast<std::size_t>(n) : std::size_t{1} + shape % 61;
    ExpectRead(*seeking, plain, at, length);
  }

  static const bool refused = (ExpectRefusals(scratch, container), true);
  (void)refused;

  // The container shrinks under a third view at a chosen read.
  if (size < 2 || (size / 16) % 3 != 1) {
    return 0;
  }
  const std::unique_ptr<interfaces::IByteSource> shrinking = crypt->OpenDecryptView(container);
  const std::size_t cutAt = data[size - 2] % 16;
  const std::uint64_t cut = std::uint64_t{data[size - 1]} * size / 256;
  for (std::size_t i = 0; i + 2 < size && i < 3 * 32; i += 3) {
    if (i / 3 == cutAt) {
      std::filesystem::resize_file(container, cut);
    }
    const std::uint64_t at = ((std::uint64_t{data[i]} << 8) | data[i + 1]) * span / 65536;
    const std::uint8_t shape = data[i + 2];
    const std::size_t length =
        (shape & 7) == 0 ? static_cast<std::size_t>(n) : std::size_t{1} + shape % 61;
    ExpectReadOrFileError(*shrinking, plain, at, length);
  }
  return 0;
}
