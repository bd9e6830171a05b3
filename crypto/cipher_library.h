// The primitives the cipher component is built on: AES-CBC over whole
// blocks with the chain carried by the caller, SHA-256 and MD5, Base64 and
// wiping secrets. The build picks one implementation: OpenSSL
// (crypto/openssl_library.cpp) or Windows' CNG (crypto/cng_library.cpp).
// Padding, chunking and encodings by name are ours, written once above this,
// as is what AesCbc does the same over either (crypto/aes_cbc.cpp).
// A failure of the library is raised as ECryptoError whose what() is the
// library's own account of it; callers put it into their words.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "crypto/aes_block.h"

namespace crypto {

// AES in CBC mode without padding under one key.
class AesCbc {
 public:
  ~AesCbc();
  AesCbc(const AesCbc&) = delete;
  AesCbc& operator=(const AesCbc&) = delete;

  // Enciphers `size` bytes (whole blocks) of `in` into `out` (which may not
  // overlap it), chained from `chain`; `chain` then holds the last block
  // written, ready for the next call.
  void Encrypt(unsigned char (&chain)[kAesBlockSize], const unsigned char* in, unsigned char* out,
               std::size_t size);
  // Deciphers `size` bytes (whole blocks) of `in` into `out`, chained from
  // the block at `chain`: the ciphertext block before `in`, or the vector.
  void Decrypt(const unsigned char* chain, const unsigned char* in, unsigned char* out,
               std::size_t size);

 private:
  friend class CipherLibrary;
  struct Impl;
  explicit AesCbc(std::unique_ptr<Impl> impl);
  // The library's part of both: `size` bytes, whole blocks and not zero,
  // chained from the block at `chain`.
  void Run(bool enciphering, const unsigned char* chain, const unsigned char* in,
           unsigned char* out, std::size_t size);
  std::unique_ptr<Impl> impl_;
};

// The library's algorithms, looked up once; an instance for each cipher
// component.
class CipherLibrary {
 public:
  enum class Digest { Sha256, Md5 };

  // Nullptr when the library cannot provide AES-256-CBC, SHA-256 or MD5.
  static std::unique_ptr<CipherLibrary> Open();

  ~CipherLibrary();
  CipherLibrary(const CipherLibrary&) = delete;
  CipherLibrary& operator=(const CipherLibrary&) = delete;

  // The digest of `bytes`.
  std::string Hash(Digest digest, const std::string& bytes) const;
  // AES-CBC under `key`: 16, 24 or 32 bytes.
  std::unique_ptr<AesCbc> MakeAesCbc(const std::string& key) const;

 private:
  struct Impl;
  explicit CipherLibrary(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Standard Base64 with "=" padding and no line breaks.
std::string EncodeBase64(const unsigned char* data, std::size_t size);
// The bytes of non-empty Base64 text of a multiple of four characters;
// nullopt when the library does not take it.
std::optional<std::string> DecodeBase64(const std::string& text);

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void WipeBytes(void* data, std::size_t size);

}  // namespace crypto
