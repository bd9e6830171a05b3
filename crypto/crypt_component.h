// The cipher component: hashing, encodings, the container's key, and the
// AES-CBC streams that seal and open a container, over the build's cipher
// library (OpenSSL; CNG on Windows). Each job and each password attempt
// makes its own instance. Every failure is raised as ECryptoError
// (crypto/crypto_error.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypto/encrypt_stream.h"
#include "interfaces/byte_source.h"

namespace crypto {

// The fixed initialisation vector of every container, as its text.
inline constexpr const char* kContainerIv = "6028405561870946";

class ICryptComponent {
 public:
  virtual ~ICryptComponent() = default;

  // Settings by name, as the password gate applies them: "aes"; "cbc";
  // "sha256" or "md5"; "base64" or "hex"; "windows-1252" or "utf-8".
  virtual void SetCryptAlgorithm(const std::string& name) = 0;
  virtual void SetCipherMode(const std::string& name) = 0;
  virtual void SetHashAlgorithm(const std::string& name) = 0;
  virtual void SetEncodingMode(const std::string& name) = 0;
  virtual void SetCharset(const std::string& name) = 0;
  virtual void SetKeyBits(int bits) = 0;

  // Digest of the text's bytes (Windows-1252 when every character has a
  // Windows-1252 byte, else UTF-8). Raises ECryptoError for an unknown hash.
  virtual std::vector<std::uint8_t> HashToBytes(const std::string& text) = 0;
  // The same digest, encoded by the encoding mode; raises ECryptoError for
  // an unknown hash or encoding.
  virtual std::string HashToText(const std::string& text) = 0;
  virtual std::string EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                  const std::string& encoding) = 0;
  // A key or vector that does not decode counts as not set: the cipher
  // refuses to start.
  virtual void SetKeyFromText(const std::string& text, const std::string& encoding) = 0;
  virtual void SetIvFromText(const std::string& text, const std::string& encoding) = 0;

  // Sets the component up for a container: AES-256-CBC under the SHA-256
  // digest of the password's bytes (as HashToBytes takes them, whatever
  // the charset setting) and the fixed vector. The one place that turns a
  // password into a container's key.
  virtual void SetContainerPassword(const std::string& password) = 0;

  // Opens a container at `target` that is written in one pass under the
  // current settings (see IEncryptStream). Raises ECryptoError when the
  // settings make no cipher, EContainerWrite when the file cannot be
  // created.
  virtual std::unique_ptr<IEncryptStream> OpenEncryptStream(const std::string& target) = 0;
  // Opens the container at `path` for reading under the current settings:
  // the archive inside it as a seekable byte source (see ContainerView,
  // crypto/container_view.h). Raises ECryptoError when the settings make no
  // cipher, the file cannot be read, or it does not decrypt.
  virtual std::unique_ptr<interfaces::IByteSource> OpenDecryptView(const std::string& path) = 0;
};

// Makes an instance; nullptr when the library cannot provide AES-256-CBC,
// SHA-256 or MD5.
using CryptFactory = std::function<std::unique_ptr<ICryptComponent>()>;
std::unique_ptr<ICryptComponent> CreateCryptComponent();

}  // namespace crypto
