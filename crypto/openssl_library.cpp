// The cipher primitives over OpenSSL 3 (EVP).
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "crypto/cipher_library.h"
#include "crypto/crypto_error.h"
#include "crypto/openssl_handles.h"

namespace crypto {

namespace {

// The oldest error on OpenSSL's queue as text ("ukjent feil" when the queue
// is empty); clears the queue.
std::string OpenSslErrorText() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) {
    return "ukjent feil";
  }
  char text[256] = {};
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

[[noreturn]] void RaiseLibraryError() { throw ECryptoError(OpenSslErrorText()); }

std::string CbcName(std::size_t keySize) { return "AES-" + std::to_string(keySize * 8) + "-CBC"; }

}  // namespace

struct CipherLibrary::Impl {
  // AES-CBC for 128, 192 and 256-bit keys, each fetched at most once: the
  // 256-bit one at opening, as proof that the library provides it, the
  // others when first used.
  mutable std::array<CipherPtr, 3> aesCbc;
  MdPtr sha256;
  MdPtr md5;
};

// Two contexts, each keyed once: AES deciphers under another key schedule
// than it enciphers. A call that goes on from where the context stopped (the
// chain given is the last ciphertext block it saw, as when a stream is
// enciphered piece by piece) uses the context as it is; any other sets the
// chain first.
struct AesCbc::Impl {
  struct Direction {
    CipherCtxPtr ctx;
    unsigned char next[kAesBlockSize] = {};
  };

  CipherPtr cipher;
  std::string key;
  Direction encrypt;
  Direction decrypt;

  ~Impl() { OPENSSL_cleanse(key.data(), key.size()); }

  EVP_CIPHER_CTX* Context(bool enciphering, const unsigned char* chain) {
    Direction& way = enciphering ? encrypt : decrypt;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (!way.ctx) {
      way.ctx.reset(EVP_CIPHER_CTX_new());
      if (!way.ctx ||
          EVP_CipherInit_ex2(way.ctx.get(), cipher.get(), keyBytes, chain, enciphering ? 1 : 0,
                             nullptr) != 1 ||
          EVP_CIPHER_CTX_set_padding(way.ctx.get(), 0) != 1) {
        way.ctx.reset();
        RaiseLibraryError();
      }
    } else if (std::memcmp(chain, way.next, kAesBlockSize) != 0 &&
               (EVP_CipherInit_ex2(way.ctx.get(), nullptr, nullptr, chain, enciphering ? 1 : 0,
                                   nullptr) != 1 ||
                EVP_CIPHER_CTX_set_padding(way.ctx.get(), 0) != 1)) {
      way.ctx.reset();
      RaiseLibraryError();
    }
    return way.ctx.get();
  }
};

AesCbc::AesCbc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AesCbc::~AesCbc() = default;

// A failure drops the context, so the next call starts afresh.
void AesCbc::Run(bool enciphering, const unsigned char* chain, const unsigned char* in,
                 unsigned char* out, std::size_t size) {
  EVP_CIPHER_CTX* ctx = impl_->Context(enciphering, chain);
  Impl::Direction& way = enciphering ? impl_->encrypt : impl_->decrypt;
  unsigned char lastIn[kAesBlockSize];
  std::memcpy(lastIn, in + size - kAesBlockSize, kAesBlockSize);
  unsigned char* const lastOut = out + size - kAesBlockSize;
  while (size > 0) {
    // EVP counts in int; a piece of whole blocks below its limit.
    const std::size_t piece = std::min<std::size_t>(size, std::size_t{1} << 30);
    int produced = 0;
    if (EVP_CipherUpdate(ctx, out, &produced, in, static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(produced) != piece) {
      way.ctx.reset();
      RaiseLibraryError();
    }
    in += piece;
    out += piece;
    size -= piece;
  }
  std::memcpy(way.next, enciphering ? lastOut : lastIn, kAesBlockSize);
}

std::unique_ptr<CipherLibrary> CipherLibrary::Open() {
  auto impl = std::make_unique<Impl>();
  impl->aesCbc[2].reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  impl->sha256.reset(EVP_MD_fetch(nullptr, "SHA2-256", nullptr));
  impl->md5.reset(EVP_MD_fetch(nullptr, "MD5", nullptr));
  if (!impl->aesCbc[2] || !impl->sha256 || !impl->md5) {
    ERR_clear_error();
    return nullptr;
  }
  return std::unique_ptr<CipherLibrary>(new CipherLibrary(std::move(impl)));
}

CipherLibrary::CipherLibrary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CipherLibrary::~CipherLibrary() = default;

std::string CipherLibrary::Hash(Digest digest, const std::string& bytes) const {
  const EVP_MD* md = digest == Digest::Md5 ? impl_->md5.get() : impl_->sha256.get();
  unsigned char result[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), result, &length, md, nullptr) != 1) {
    RaiseLibraryError();
  }
  std::string text(reinterpret_cast<const char*>(result), length);
  OPENSSL_cleanse(result, sizeof result);
  return text;
}

std::unique_ptr<AesCbc> CipherLibrary::MakeAesCbc(const std::string& key) const {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
    throw ECryptoError(CbcName(key.size()) + " finnes ikke");
  }
  CipherPtr& cipher = impl_->aesCbc.at(key.size() / 8 - 2);
  if (!cipher) {
    const std::string name = CbcName(key.size());
    cipher.reset(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr));
    if (!cipher) {
      throw ECryptoError(name + " er ikke tilgjengelig: " + OpenSslErrorText());
    }
  }
  auto impl = std::make_unique<AesCbc::Impl>();
  if (EVP_CIPHER_up_ref(cipher.get()) != 1) {
    RaiseLibraryError();
  }
  impl->cipher.reset(cipher.get());
  impl->key = key;
  return std::unique_ptr<AesCbc>(new AesCbc(std::move(impl)));
}

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the bytes that the "=" padding stands for.
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) {
    ++padding;
  }
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

void WipeBytes(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

}  // namespace crypto
