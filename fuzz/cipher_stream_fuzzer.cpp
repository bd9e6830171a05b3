// The encrypting stream a seal writes its container through, fed in pieces
// the input chooses. Aborts, a finding, when:
// - a committed container is not the one-shot OpenSSL encryption of every
//   byte written, under the password's key;
// - a stream given up before its commit leaves the container or any other
//   file behind, or one that is committed leaves anything but the container.

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "crypto/cipher_component.h"
#include "crypto/crypt_component.h"
#include "crypto/encrypt_stream.h"
#include "fuzz/folder_checks.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/sealed_input.h"

namespace {

constexpr const char* kTarget = "cipher_stream_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

// What is in the scratch folder, by name.
std::string Names(const std::string& folder) {
  std::string names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names += item.path().filename().string() + " ";
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-stream-");
  static const std::string container = scratch / "out.orvlomre";
  static const std::string expectedPath = scratch.Path() + "/expected";
  static const std::unique_ptr<crypto::CipherComponent> crypt = [] {
    auto made = crypto::CipherComponent::Create();
    made->SetContainerPassword(fuzzing::kPassword);
    return made;
  }();
  std::filesystem::remove(container);

  // The first byte: commit or give up, and how long the pieces are; the
  // rest is what is written.
  const bool commit = (data[0] & 1) == 0;
  const std::size_t piece = 1 + (data[0] >> 1) % 97;
  const std::uint8_t* bytes = data + 1;
  const std::size_t length = size - 1;
  {
    std::unique_ptr<crypto::IEncryptStream> stream = crypt->OpenEncryptStream(container);
    for (std::size_t at = 0; at < length; at += piece) {
      stream->Write(bytes + at, std::min(piece, length - at));
    }
    if (!commit) {
      stream.reset();
      if (!Names(scratch.Path()).empty()) {
        Finding("a stream given up left files:", Names(scratch.Path()));
      }
      return 0;
    }
    stream->Settle({});
    stream->Commit();
  }
  if (Names(scratch.Path()) != "out.orvlomre ") {
    Finding("a committed stream left other files:", Names(scratch.Path()));
  }
  fuzzing::WriteSealed(bytes, length, expectedPath);
  const std::string expected = fuzzing::ReadWhole(expectedPath);
  std::filesystem::remove(expectedPath);
  if (fuzzing::ReadWhole(container) != expected) {
    Finding("the container is not the encryption of what was written");
  }
  return 0;
}
