// The cipher primitives over Windows' own cipher library: CNG (bcrypt.dll)
// for AES and the hashes, crypt32 for Base64.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "crypto/cipher_library.h"
#include "crypto/crypto_error.h"

namespace crypto {

namespace {

// CNG takes its lengths as ULONG; longer runs go in pieces of whole blocks.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

[[noreturn]] void RaiseStatus(const char* call, NTSTATUS status) {
  char text[96] = {};
  std::snprintf(text, sizeof text, "%s feilet med status 0x%08lX", call,
                static_cast<unsigned long>(status));
  throw ECryptoError(text);
}

void Check(const char* call, NTSTATUS status) {
  if (status < 0) {
    RaiseStatus(call, status);
  }
}

class Algorithm {
 public:
  Algorithm() = default;
  explicit Algorithm(const wchar_t* name) {
    if (BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0) < 0) {
      handle_ = nullptr;
    }
  }
  ~Algorithm() {
    if (handle_ != nullptr) {
      BCryptCloseAlgorithmProvider(handle_, 0);
    }
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;

  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class HashHandle {
 public:
  explicit HashHandle(BCRYPT_ALG_HANDLE algorithm) {
    Check("BCryptCreateHash", BCryptCreateHash(algorithm, &handle_, nullptr, 0, nullptr, 0, 0));
  }
  ~HashHandle() { BCryptDestroyHash(handle_); }
  HashHandle(const HashHandle&) = delete;
  HashHandle& operator=(const HashHandle&) = delete;

  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

PUCHAR Bytes(const unsigned char* data) { return const_cast<PUCHAR>(data); }

}  // namespace

struct CipherLibrary::Impl {
  Algorithm aes{BCRYPT_AES_ALGORITHM};
  Algorithm sha256{BCRYPT_SHA256_ALGORITHM};
  Algorithm md5{BCRYPT_MD5_ALGORITHM};
};

// One key object serves both ways. CNG is handed a copy of the chaining
// value on every call: Windows writes the next one back into that buffer,
// Wine does not, so the caller carries the chain itself. Wine also keeps
// its own running chain and starts from the vector given only when it
// differs from the one given last time; a call whose vector equals the last
// one (the same window read twice, a window that starts at the last block)
// would continue from where Wine stopped instead. Such a call is preceded
// by one block enciphered under another vector, which makes Wine start
// afresh and changes nothing on Windows.
struct AesCbc::Impl {
  BCRYPT_KEY_HANDLE key = nullptr;
  unsigned char lastVector[kAesBlockSize] = {};
  bool used = false;

  ~Impl() {
    if (key != nullptr) {
      BCryptDestroyKey(key);
    }
  }

  void Call(bool enciphering, const unsigned char (&chain)[kAesBlockSize], const unsigned char* in,
            unsigned char* out, ULONG length) {
    if (used && std::memcmp(chain, lastVector, kAesBlockSize) == 0) {
      unsigned char other[kAesBlockSize];
      std::memcpy(other, chain, kAesBlockSize);
      other[0] ^= 1;
      const unsigned char zeros[kAesBlockSize] = {};
      unsigned char scrap[kAesBlockSize];
      Call(true, other, zeros, scrap, kAesBlockSize);
    }
    unsigned char vector[kAesBlockSize];
    std::memcpy(vector, chain, kAesBlockSize);
    std::memcpy(lastVector, chain, kAesBlockSize);
    used = true;
    ULONG done = 0;
    const NTSTATUS status = enciphering ? BCryptEncrypt(key, Bytes(in), length, nullptr, vector,
                                                        kAesBlockSize, out, length, &done, 0)
                                        : BCryptDecrypt(key, Bytes(in), length, nullptr, vector,
                                                        kAesBlockSize, out, length, &done, 0);
    Check(enciphering ? "BCryptEncrypt" : "BCryptDecrypt", status);
    if (done != length) {
      RaiseStatus(enciphering ? "BCryptEncrypt" : "BCryptDecrypt", status);
    }
  }
};

AesCbc::AesCbc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AesCbc::~AesCbc() = default;

void AesCbc::Run(bool enciphering, const unsigned char* chain, const unsigned char* in,
                 unsigned char* out, std::size_t size) {
  unsigned char vector[kAesBlockSize];
  std::memcpy(vector, chain, kAesBlockSize);
  while (size > 0) {
    const std::size_t piece = std::min(size, kMaxPiece);
    unsigned char lastIn[kAesBlockSize];
    std::memcpy(lastIn, in + piece - kAesBlockSize, kAesBlockSize);
    impl_->Call(enciphering, vector, in, out, static_cast<ULONG>(piece));
    std::memcpy(vector, enciphering ? out + piece - kAesBlockSize : lastIn, kAesBlockSize);
    in += piece;
    out += piece;
    size -= piece;
  }
}

std::unique_ptr<CipherLibrary> CipherLibrary::Open() {
  auto impl = std::make_unique<Impl>();
  if (impl->aes.get() == nullptr || impl->sha256.get() == nullptr || impl->md5.get() == nullptr) {
    return nullptr;
  }
  static const wchar_t kCbc[] = BCRYPT_CHAIN_MODE_CBC;
  if (BCryptSetProperty(impl->aes.get(), BCRYPT_CHAINING_MODE,
                        reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(kCbc)), sizeof kCbc, 0) < 0) {
    return nullptr;
  }
  // A provider can open and still make no key (Wine without GnuTLS): that
  // library has no AES either, which the caller must hear now, not at the
  // first key.
  const unsigned char probe[32] = {};
  BCRYPT_KEY_HANDLE key = nullptr;
  const NTSTATUS made =
      BCryptGenerateSymmetricKey(impl->aes.get(), &key, nullptr, 0, Bytes(probe), sizeof probe, 0);
  if (made < 0) {
    return nullptr;
  }
  BCryptDestroyKey(key);
  return std::unique_ptr<CipherLibrary>(new CipherLibrary(std::move(impl)));
}

CipherLibrary::CipherLibrary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CipherLibrary::~CipherLibrary() = default;

std::string CipherLibrary::Hash(Digest digest, const std::string& bytes) const {
  const HashHandle hash(digest == Digest::Md5 ? impl_->md5.get() : impl_->sha256.get());
  DWORD length = 0;
  ULONG got = 0;
  Check("BCryptGetProperty",
        BCryptGetProperty(hash.get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                          sizeof length, &got, 0));
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t piece = std::min(bytes.size() - done, kMaxPiece);
    Check("BCryptHashData",
          BCryptHashData(hash.get(), Bytes(data + done), static_cast<ULONG>(piece), 0));
    done += piece;
  }
  std::string result(length, '\0');
  Check("BCryptFinishHash",
        BCryptFinishHash(hash.get(), reinterpret_cast<PUCHAR>(result.data()), length, 0));
  return result;
}

std::unique_ptr<AesCbc> CipherLibrary::MakeAesCbc(const std::string& key) const {
  auto impl = std::make_unique<AesCbc::Impl>();
  Check("BCryptGenerateSymmetricKey",
        BCryptGenerateSymmetricKey(impl_->aes.get(), &impl->key, nullptr, 0,
                                   Bytes(reinterpret_cast<const unsigned char*>(key.data())),
                                   static_cast<ULONG>(key.size()), 0));
  return std::unique_ptr<AesCbc>(new AesCbc(std::move(impl)));
}

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
  if (size == 0) {
    return {};
  }
  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(size), kFlags, nullptr, &length)) {
    throw ECryptoError("CryptBinaryToStringA feilet");
  }
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(data, static_cast<DWORD>(size), kFlags, text.data(), &length)) {
    throw ECryptoError("CryptBinaryToStringA feilet");
  }
  text.resize(length);  // without the terminating zero
  return text;
}

// crypt32 skips white space and stops at the first "=", where OpenSSL
// refuses white space and reads an "=" inside the text as zero bits. Text
// of the alphabet alone, "=" only as the last one or two characters, reads
// the same in both; any other text is refused here.
bool IsPlainBase64(const std::string& text) {
  const std::size_t end = text.find_last_not_of('=');
  if (end == std::string::npos || text.size() - 1 - end > 2) {
    return false;
  }
  for (std::size_t i = 0; i <= end; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter && c != '+' && c != '/') {
      return false;
    }
  }
  return true;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  if (!IsPlainBase64(text)) {
    return std::nullopt;
  }
  DWORD length = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            nullptr, &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  std::string bytes(length, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

void WipeBytes(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace crypto
