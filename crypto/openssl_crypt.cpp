// The cipher component over OpenSSL 3: settings, hashes, keys and streams.
#include "crypto/openssl_crypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "crypto/aes_block.h"
#include "crypto/aes_file_stream.h"
#include "crypto/cipher_errors.h"
#include "crypto/container_view.h"
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "crypto/openssl_handles.h"
#include "platform/ascii_case.h"
#include "platform/code_page.h"

namespace crypto {

namespace {

// Keeps the cipher and hash settings as given and turns them into OpenSSL objects only when work
// is asked for. The setters accept any value; names and sizes are judged at the time of use, so a
// wrong one surfaces as ECryptoError from a hash, encode or open call. Create fetches the digests
// and the AES-256 cipher up front, and later calls share them through Impl. Key, vector and key
// size must agree before a container is opened.
const char* DigestName(const std::string& hashAlgorithm) {
  const std::string name = platform::LowerAscii(hashAlgorithm);
  if (name == "sha256") {
    return "SHA2-256";
  }
  if (name == "md5") {
    return "MD5";
  }
  return nullptr;
}

// The bytes of a text before hashing: Windows-1252 when every character has
// a byte there (unless `utf8Only`), otherwise UTF-8.
std::string TextBytes(const std::string& text, bool utf8Only) {
  if (!utf8Only) {
    // One character without a Windows-1252 byte moves the whole text to UTF-8: "é" alone is hashed
    // as E9, but "éω" as C3 A9 CF 89.
    if (auto ansi = platform::Utf8ToAnsi(text)) {
      return *std::move(ansi);
    }
  }
  return text;
}

std::string DigestOf(const EVP_MD* md, const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1) {
    throw ECryptoError(HashFailedText(OpenSslErrorText()));
  }
  std::string result(reinterpret_cast<const char*>(digest), length);
  // The digest may be a container's key, so the stack copy is wiped; a plain memset of a dying
  // array could be optimised away.
  OPENSSL_cleanse(digest, sizeof digest);
  return result;
}

}  // namespace

struct OpenSslCrypt::Impl {
  // AES-CBC for 128, 192 and 256-bit keys, each fetched at most once: the
  // 256-bit one at creation, as proof that the library provides it, the
  // others when first used.
  std::array<CipherPtr, 3> aesCbc;
  MdPtr sha256;
  MdPtr md5;

  std::string algorithm = "aes";
  std::string mode = "cbc";
  std::string hashAlgorithm = "sha256";
  std::string encodingMode = "base64";
  bool utf8Only = false;
  int keyBits = 256;
  std::optional<std::string> key;
  std::optional<std::string> iv;

  // Every change of key goes through here, so that the old bytes are overwritten before their
  // memory is released or reused.
  void SetKey(std::optional<std::string> value) {
    if (key) {
      OPENSSL_cleanse(key->data(), key->size());
    }
    key = std::move(value);
  }

  // Null for an unknown name, which Hash turns into an error; otherwise one of the two digests
  // Create fetched.
  const EVP_MD* Digest() const {
    const char* name = DigestName(hashAlgorithm);
    if (name == nullptr) {
      return nullptr;
    }
    return std::string(name) == "MD5" ? md5.get() : sha256.get();
  }

  std::string Hash(const std::string& text) const {
    const EVP_MD* md = Digest();
    if (md == nullptr) {
      throw ECryptoError(UnknownHashText(hashAlgorithm));
    }
    return DigestOf(md, TextBytes(text, utf8Only));
  }

  // The cipher that the settings name; raises ECryptoError when they name
  // none or the key or vector does not suit it.
  EVP_CIPHER* SelectCipher() {
    // Empties OpenSSL's error queue, so that what a failed fetch below leaves there is not mixed
    // with leftovers of earlier calls.
    ERR_clear_error();
    if (platform::LowerAscii(algorithm) != "aes" || platform::LowerAscii(mode) != "cbc") {
      throw ECryptoError(UnsupportedCipherText(algorithm, mode));
    }
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
      throw ECryptoError(KeyLengthText(keyBits));
    }
    // Sizes are compared in bytes: 256 bits need 32. A key text that did not decode left the
    // optional empty and is refused here too.
    if (!key || key->size() != static_cast<std::size_t>(keyBits / 8)) {
      throw ECryptoError(kKeyNotSet);
    }
    if (!iv || iv->size() != kAesBlockSize) {
      throw ECryptoError(kIvNotSet);
    }
    // 128, 192 and 256 map to slots 0, 1 and 2 (192 / 64 - 2 = 1); the check of keyBits above
    // keeps the index in range. The reference makes the fetch below fill the slot itself, for
    // later calls.
    CipherPtr& cipher = aesCbc.at(static_cast<std::size_t>(keyBits / 64 - 2));
    if (!cipher) {
      const std::string name = "AES-" + std::to_string(keyBits) + "-CBC";
      cipher.reset(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
      if (!cipher) {
        throw ECryptoError(name + " er ikke tilgjengelig: " + crypto::OpenSslErrorText());
      }
    }
    return cipher.get();
  }
};

std::unique_ptr<OpenSslCrypt> OpenSslCrypt::Create() {
  auto impl = std::make_unique<Impl>();
  impl->aesCbc[2].reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  impl->sha256.reset(EVP_MD_fetch(nullptr, "SHA2-256", nullptr));
  impl->md5.reset(EVP_MD_fetch(nullptr, "MD5", nullptr));
  if (!impl->aesCbc[2] || !impl->sha256 || !impl->md5) {
    // The caller learns of the failure from nullptr alone, so the queue is emptied rather than
    // left to colour a later message.
    ERR_clear_error();
    return nullptr;
  }
  return std::unique_ptr<OpenSslCrypt>(new OpenSslCrypt(std::move(impl)));
}

OpenSslCrypt::OpenSslCrypt(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Passing nullopt wipes the last key; releasing the string alone would leave its bytes in memory.
OpenSslCrypt::~OpenSslCrypt() { impl_->SetKey(std::nullopt); }

void OpenSslCrypt::SetCryptAlgorithm(const std::string& name) { impl_->algorithm = name; }
void OpenSslCrypt::SetCipherMode(const std::string& name) { impl_->mode = name; }
void OpenSslCrypt::SetHashAlgorithm(const std::string& name) { impl_->hashAlgorithm = name; }
void OpenSslCrypt::SetEncodingMode(const std::string& name) { impl_->encodingMode = name; }
// Any name but these two, even a misspelt one, selects the rule that tries Windows-1252 first.
void OpenSslCrypt::SetCharset(const std::string& name) {
  const std::string lower = platform::LowerAscii(name);
  impl_->utf8Only = lower == "utf-8" || lower == "utf8";
}
void OpenSslCrypt::SetKeyBits(int bits) { impl_->keyBits = bits; }

std::vector<std::uint8_t> OpenSslCrypt::HashToBytes(const std::string& text) {
  const std::string digest = impl_->Hash(text);
  return {digest.begin(), digest.end()};
}

std::string OpenSslCrypt::HashToText(const std::string& text) {
  const std::string digest = impl_->Hash(text);
  return EncodeBytes({digest.begin(), digest.end()}, impl_->encodingMode);
}

std::string OpenSslCrypt::EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                      const std::string& encoding) {
  auto encoded = crypto::EncodeByName(bytes.data(), bytes.size(), encoding);
  if (!encoded) {
    throw ECryptoError(UnknownEncodingText(encoding));
  }
  return *std::move(encoded);
}

void OpenSslCrypt::SetKeyFromText(const std::string& text, const std::string& encoding) {
  impl_->SetKey(crypto::DecodeByName(text, encoding));
}

void OpenSslCrypt::SetIvFromText(const std::string& text, const std::string& encoding) {
  impl_->iv = crypto::DecodeByName(text, encoding);
}

// Leaves the hash, encoding and charset settings alone by using the SHA-256 object and a fixed
// `false` directly. The 32-byte digest is itself the key, matching the 256 bits set here, and the
// vector's 16 characters serve as its bytes without decoding.
void OpenSslCrypt::SetContainerPassword(const std::string& password) {
  impl_->algorithm = "aes";
  impl_->mode = "cbc";
  impl_->keyBits = 256;
  impl_->SetKey(DigestOf(impl_->sha256.get(), TextBytes(password, false)));
  impl_->iv = kContainerIv;
}

std::unique_ptr<IEncryptStream> OpenSslCrypt::OpenEncryptStream(const std::string& target) {
  // Must come before the dereferences below: it throws unless both key and vector are set.
  const EVP_CIPHER* cipher = impl_->SelectCipher();
  return OpenAesFileStream(cipher, *impl_->key, *impl_->iv, target);
}

std::unique_ptr<interfaces::IByteSource> OpenSslCrypt::OpenDecryptView(const std::string& path) {
  EVP_CIPHER* cipher = impl_->SelectCipher();
  return ContainerView::Open(cipher, *impl_->key, *impl_->iv, path);
}

std::unique_ptr<ICryptComponent> CreateCryptComponent() { return OpenSslCrypt::Create(); }

}  // namespace crypto
