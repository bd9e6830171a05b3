// The cipher component over OpenSSL 3: settings, hashes, keys and files.
#include "crypto/openssl_crypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "crypto/aes_file_stream.h"
#include "crypto/cipher_errors.h"
#include "crypto/encodings.h"
#include "crypto/file_cipher.h"
#include "crypto/openssl_handles.h"
#include "platform/ascii_case.h"
#include "platform/code_page.h"

namespace crypto {

namespace {

constexpr std::size_t kBlockSize = 16;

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
  std::string error;
  interfaces::ProgressCallback progress;

  // The bytes of a text before hashing: Windows-1252 when every character
  // has a byte there, otherwise UTF-8.
  std::string TextBytes(const std::string& text) const {
    if (!utf8Only) {
      if (auto ansi = platform::Utf8ToAnsi(text)) {
        return *std::move(ansi);
      }
    }
    return text;
  }

  const EVP_MD* Digest() const {
    const char* name = DigestName(hashAlgorithm);
    if (name == nullptr) {
      return nullptr;
    }
    return std::string(name) == "MD5" ? md5.get() : sha256.get();
  }

  std::optional<std::string> Hash(const std::string& text) {
    const EVP_MD* md = Digest();
    if (md == nullptr) {
      error = UnknownHashText(hashAlgorithm);
      return std::nullopt;
    }
    const std::string bytes = TextBytes(text);
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1) {
      error = HashFailedText(OpenSslErrorText());
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
  }

  // The cipher that the settings name, or nullptr with `error` set.
  const EVP_CIPHER* SelectCipher() {
    if (platform::LowerAscii(algorithm) != "aes" || platform::LowerAscii(mode) != "cbc") {
      error = UnsupportedCipherText(algorithm, mode);
      return nullptr;
    }
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
      error = KeyLengthText(keyBits);
      return nullptr;
    }
    if (!key || key->size() != static_cast<std::size_t>(keyBits / 8)) {
      error = kKeyNotSet;
      return nullptr;
    }
    if (!iv || iv->size() != kBlockSize) {
      error = kIvNotSet;
      return nullptr;
    }
    CipherPtr& cipher = aesCbc.at(static_cast<std::size_t>(keyBits / 64 - 2));
    if (!cipher) {
      const std::string name = "AES-" + std::to_string(keyBits) + "-CBC";
      cipher.reset(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
      if (!cipher) {
        error = name + " er ikke tilgjengelig: " + crypto::OpenSslErrorText();
      }
    }
    return cipher.get();
  }

  int CipherFile(bool encrypt, const std::string& source, const std::string& target) {
    error.clear();
    ERR_clear_error();
    const EVP_CIPHER* cipher = SelectCipher();
    if (cipher == nullptr) {
      return 0;
    }
    return crypto::CipherFile(cipher, *key, *iv, encrypt, source, target, progress, error) ? 1 : 0;
  }
};

std::unique_ptr<OpenSslCrypt> OpenSslCrypt::Create() {
  auto impl = std::make_unique<Impl>();
  impl->aesCbc[2].reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  impl->sha256.reset(EVP_MD_fetch(nullptr, "SHA2-256", nullptr));
  impl->md5.reset(EVP_MD_fetch(nullptr, "MD5", nullptr));
  if (!impl->aesCbc[2] || !impl->sha256 || !impl->md5) {
    ERR_clear_error();
    return nullptr;
  }
  return std::unique_ptr<OpenSslCrypt>(new OpenSslCrypt(std::move(impl)));
}

OpenSslCrypt::OpenSslCrypt(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenSslCrypt::~OpenSslCrypt() {
  if (impl_->key) {
    OPENSSL_cleanse(impl_->key->data(), impl_->key->size());
  }
}

void OpenSslCrypt::SetCryptAlgorithm(const std::string& name) { impl_->algorithm = name; }
void OpenSslCrypt::SetCipherMode(const std::string& name) { impl_->mode = name; }
void OpenSslCrypt::SetHashAlgorithm(const std::string& name) { impl_->hashAlgorithm = name; }
void OpenSslCrypt::SetEncodingMode(const std::string& name) { impl_->encodingMode = name; }
void OpenSslCrypt::SetCharset(const std::string& name) {
  const std::string lower = platform::LowerAscii(name);
  impl_->utf8Only = lower == "utf-8" || lower == "utf8";
}
void OpenSslCrypt::SetKeyBits(int bits) { impl_->keyBits = bits; }

std::vector<std::uint8_t> OpenSslCrypt::HashToBytes(const std::string& text) {
  const auto digest = impl_->Hash(text);
  if (!digest) {
    return {};
  }
  return {digest->begin(), digest->end()};
}

std::string OpenSslCrypt::HashToText(const std::string& text) {
  const auto digest = impl_->Hash(text);
  if (!digest) {
    return {};
  }
  auto encoded = crypto::EncodeByName(reinterpret_cast<const unsigned char*>(digest->data()),
                                      digest->size(), impl_->encodingMode);
  if (!encoded) {
    impl_->error = UnknownEncodingText(impl_->encodingMode);
    return {};
  }
  return *std::move(encoded);
}

std::string OpenSslCrypt::EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                      const std::string& encoding) {
  auto encoded = crypto::EncodeByName(bytes.data(), bytes.size(), encoding);
  if (!encoded) {
    impl_->error = UnknownEncodingText(encoding);
    return {};
  }
  return *std::move(encoded);
}

void OpenSslCrypt::SetKeyFromText(const std::string& text, const std::string& encoding) {
  if (impl_->key) {
    OPENSSL_cleanse(impl_->key->data(), impl_->key->size());
  }
  impl_->key = crypto::DecodeByName(text, encoding);
}

void OpenSslCrypt::SetIvFromText(const std::string& text, const std::string& encoding) {
  impl_->iv = crypto::DecodeByName(text, encoding);
}

int OpenSslCrypt::EncryptFileToFile(const std::string& source, const std::string& target) {
  return impl_->CipherFile(true, source, target);
}

int OpenSslCrypt::DecryptFileToFile(const std::string& source, const std::string& target) {
  return impl_->CipherFile(false, source, target);
}

std::string OpenSslCrypt::ErrorText() const { return impl_->error; }

std::unique_ptr<EncryptStream> OpenSslCrypt::OpenEncryptStream(const std::string& target) {
  impl_->error.clear();
  ERR_clear_error();
  const EVP_CIPHER* cipher = impl_->SelectCipher();
  if (cipher == nullptr) {
    return nullptr;
  }
  try {
    return OpenAesFileStream(cipher, *impl_->key, *impl_->iv, target);
  } catch (const EContainerWrite& failure) {
    impl_->error = failure.what();
  }
  return nullptr;
}

void OpenSslCrypt::SetProgress(interfaces::ProgressCallback progress) {
  impl_->progress = std::move(progress);
}

std::unique_ptr<CryptComponent> CreateCryptComponent() { return OpenSslCrypt::Create(); }

}  // namespace crypto
