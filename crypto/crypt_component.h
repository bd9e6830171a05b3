// The cipher component: hashing, encodings, and AES-256-CBC of whole files,
// over OpenSSL. Each job and each password attempt makes its own instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypto/encrypt_stream.h"
#include "interfaces/progress.h"

namespace crypto {

class CryptComponent {
 public:
  virtual ~CryptComponent() = default;

  // Settings by name, as the container set-up and the password gate apply
  // them: "aes"; "cbc"; "sha256" or "md5"; "base64" or "hex";
  // "windows-1252" or "utf-8".
  virtual void SetCryptAlgorithm(const std::string& name) = 0;
  virtual void SetCipherMode(const std::string& name) = 0;
  virtual void SetHashAlgorithm(const std::string& name) = 0;
  virtual void SetEncodingMode(const std::string& name) = 0;
  virtual void SetCharset(const std::string& name) = 0;
  virtual void SetKeyBits(int bits) = 0;

  // Digest of the text's bytes (Windows-1252 when every character has a
  // Windows-1252 byte, else UTF-8).
  virtual std::vector<std::uint8_t> HashToBytes(const std::string& text) = 0;
  // The same digest, encoded by the encoding mode.
  virtual std::string HashToText(const std::string& text) = 0;
  virtual std::string EncodeBytes(const std::vector<std::uint8_t>& bytes,
                                  const std::string& encoding) = 0;
  virtual void SetKeyFromText(const std::string& text, const std::string& encoding) = 0;
  virtual void SetIvFromText(const std::string& text, const std::string& encoding) = 0;

  // Whole-file operations, streamed in chunks. Return 1 on success; on any
  // other result ErrorText() says what failed.
  virtual int EncryptFileToFile(const std::string& source, const std::string& target) = 0;
  virtual int DecryptFileToFile(const std::string& source, const std::string& target) = 0;
  virtual std::string ErrorText() const = 0;

  // Opens a container at `target` that is written in one pass under the
  // current settings (see EncryptStream). Nullptr, with ErrorText() set,
  // when the settings are incomplete or the file cannot be created.
  virtual std::unique_ptr<EncryptStream> OpenEncryptStream(const std::string& target) = 0;

  virtual void SetProgress(interfaces::ProgressCallback progress) = 0;
};

// Shown when no instance can be made: the lines are joined as every window
// message joins them, by a line feed and a carriage return.
// Makes an instance; nullptr when the library cannot provide AES-256-CBC,
// SHA-256 or MD5.
using CryptFactory = std::function<std::unique_ptr<CryptComponent>()>;
std::unique_ptr<CryptComponent> CreateCryptComponent();

}  // namespace crypto
