// The cipher component: settings, hashes, keys and streams.
#include "crypto/cipher_component.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "crypto/aes_block.h"
#include "crypto/aes_file_stream.h"
#include "crypto/cipher_errors.h"
#include "crypto/cipher_library.h"
#include "crypto/container_view.h"
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "platform/ascii_case.h"
#include "platform/code_page.h"

namespace crypto {

namespace {

// Keeps the settings, key and vector of one cipher component and judges them when they are used,
// not when they are set: the setters store names as given, hashing rejects an unknown algorithm,
// and CheckCipher rejects an unsuitable cipher, key or vector before either stream is opened. Text
// becomes bytes in TextBytes, then a digest from the library, then encoded text if asked for. A
// key and vector must be in place before a stream is opened, set from encoded text or by
// SetContainerPassword.
std::optional<CipherLibrary::Digest> DigestByName(const std::string& hashAlgorithm) {
  const std::string name = platform::LowerAscii(hashAlgorithm);
  if (name == "sha256") {
    return CipherLibrary::Digest::Sha256;
  }
  if (name == "md5") {
    return CipherLibrary::Digest::Md5;
  }
  return std::nullopt;
}

// The bytes of a text before hashing: Windows-1252 when every character has
// a byte there (unless `utf8Only`), otherwise UTF-8.
std::string TextBytes(const std::string& text, bool utf8Only) {
  // The choice changes the digest of text outside ASCII: "é" is the one byte E9 in Windows-1252
  // but C3 A9 in UTF-8. ASCII text hashes the same either way.
  if (!utf8Only) {
    if (auto ansi = platform::Utf8ToAnsi(text)) {
      return *std::move(ansi);
    }
  }
  return text;
}

}  // namespace

struct CipherComponent::Impl {
  // Create hands out no component without a library, so the methods use it unchecked.
  std::unique_ptr<CipherLibrary> library;

  std::string algorithm = "aes";
  std::string mode = "cbc";
  std::string hashAlgorithm = "sha256";
  std::string encodingMode = "base64";
  bool utf8Only = false;
  int keyBits = 256;
  // Raw key bytes, not their encoded text; the length is compared with keyBits only in
  // CheckCipher, so the two may be set in either order.
  std::optional<std::string> key;
  std::optional<std::string> iv;

  // The old key is wiped first, since the assignment may free its memory with the bytes still in
  // it. Change the key only through here.
  void SetKey(std::optional<std::string> value) {
    if (key) {
      WipeBytes(key->data(), key->size());
    }
    key = std::move(value);
  }

  // Puts the library's account of a failure into the component's own wording, keeping the
  // exception type.
  std::string Digest(CipherLibrary::Digest digest, const std::string& bytes) const {
    try {
      return library->Hash(digest, bytes);
    } catch (const ECryptoError& failure) {
      throw ECryptoError(HashFailedText(failure.what()));
    }
  }

  std::string Hash(const std::string& text) const {
    const auto digest = DigestByName(hashAlgorithm);
    if (!digest) {
      throw ECryptoError(UnknownHashText(hashAlgorithm));
    }
    return Digest(*digest, TextBytes(text, utf8Only));
  }

  // Checks that the settings name a cipher that the key and vector suit;
  // raises ECryptoError when they do not.
  void CheckCipher() const {
    // Names compare without regard to ASCII case, so "AES" with "CBC" passes; the error shows them
    // as they were set.
    if (platform::LowerAscii(algorithm) != "aes" || platform::LowerAscii(mode) != "cbc") {
      throw ECryptoError(UnsupportedCipherText(algorithm, mode));
    }
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
      throw ECryptoError(KeyLengthText(keyBits));
    }
    // The key must fit exactly: 256 bits need 32 bytes, and a 32-byte key with keyBits at 128 is
    // refused, not shortened.
    if (!key || key->size() != static_cast<std::size_t>(keyBits / 8)) {
      throw ECryptoError(kKeyNotSet);
    }
    if (!iv || iv->size() != kAesBlockSize) {
      throw ECryptoError(kIvNotSet);
    }
  }
};

std::unique_ptr<CipherComponent> CipherComponent::Create() {
  auto impl = std::make_unique<Impl>();
  impl->library = CipherLibrary::Open();
  if (!impl->library) {
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<CipherComponent>(new CipherComponent(std::move(impl)));
}

CipherComponent::CipherComponent(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Setting no key wipes the one held. The destructor is defined here because destroying impl_ needs
// the complete Impl.
CipherComponent::~CipherComponent() { impl_->SetKey(std::nullopt); }

void CipherComponent::SetCryptAlgorithm(const std::string& name) { impl_->algorithm = name; }
void CipherComponent::SetCipherMode(const std::string& name) { impl_->mode = name; }
void CipherComponent::SetHashAlgorithm(const std::string& name) { impl_->hashAlgorithm = name; }
void CipherComponent::SetEncodingMode(const std::string& name) { impl_->encodingMode = name; }
void CipherComponent::SetCharset(const std::string& name) {
  const std::string lower = platform::LowerAscii(name);
  // Every other name selects Windows-1252 with UTF-8 as the fallback. This affects the hash
  // methods, not the container password.
  impl_->utf8Only = lower == "utf-8" || lower == "utf8";
}
void CipherComponent::SetKeyBits(int bits) { impl_->keyBits = bits; }

// Gives 32 bytes for SHA-256 and 16 for MD5.
std::vector<std::uint8_t> CipherComponent::HashToBytes(const std::string& text) {
  const std::string digest = impl_->Hash(text);
  return {digest.begin(), digest.end()};
}

std::string CipherComponent::HashToText(const std::string& text) {
  const std::string digest = impl_->Hash(text);
  return EncodeBytes({digest.begin(), digest.end()}, impl_->encodingMode);
}

std::string CipherComponent::EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                         const std::string& encoding) {
  auto encoded = crypto::EncodeByName(bytes.data(), bytes.size(), encoding);
  if (!encoded) {
    throw ECryptoError(UnknownEncodingText(encoding));
  }
  return *std::move(encoded);
}

void CipherComponent::SetKeyFromText(const std::string& text, const std::string& encoding) {
  impl_->SetKey(crypto::DecodeByName(text, encoding));
}

void CipherComponent::SetIvFromText(const std::string& text, const std::string& encoding) {
  impl_->iv = crypto::DecodeByName(text, encoding);
}

void CipherComponent::SetContainerPassword(const std::string& password) {
  impl_->algorithm = "aes";
  impl_->mode = "cbc";
  impl_->keyBits = 256;
  // Calls Digest directly, so the hash and charset settings have no influence on the container
  // key. SHA-256 gives 32 bytes, which is what the 256 bits set above require.
  impl_->SetKey(impl_->Digest(CipherLibrary::Digest::Sha256, TextBytes(password, false)));
  impl_->iv = kContainerIv;
}

std::unique_ptr<IEncryptStream> CipherComponent::OpenEncryptStream(const std::string& target) {
  // Must come before the key and vector are dereferenced below, as either may be unset.
  impl_->CheckCipher();
  std::unique_ptr<AesCbc> aes;
  try {
    aes = impl_->library->MakeAesCbc(*impl_->key);
  } catch (const ECryptoError& failure) {
    // A cipher that cannot start counts here as a failed container write and keeps the library's
    // reason; unsuitable settings leave CheckCipher as ECryptoError.
    throw EContainerWrite(std::string(kCipherStartFailed) + ": " + failure.what());
  }
  return OpenAesFileStream(std::move(aes), *impl_->iv, target);
}

std::unique_ptr<interfaces::IByteSource> CipherComponent::OpenDecryptView(const std::string& path) {
  impl_->CheckCipher();
  std::unique_ptr<AesCbc> aes;
  try {
    aes = impl_->library->MakeAesCbc(*impl_->key);
  } catch (const ECryptoError&) {
    // Unlike when encrypting, the library's reason is left out and the type stays ECryptoError.
    throw ECryptoError(kCipherStartFailed);
  }
  return ContainerView::Open(std::move(aes), *impl_->iv, path);
}

// Passes on the nullptr from Create when the library is not available, so callers must test the
// result.
std::unique_ptr<ICryptComponent> CreateCryptComponent() { return CipherComponent::Create(); }

}  // namespace crypto
