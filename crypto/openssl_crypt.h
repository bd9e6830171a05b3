// The cipher component over OpenSSL 3 (EVP): its settings, the hashes, and
// the file operations, which crypto/file_cipher.h streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/crypt_component.h"
#include "crypto/file_cipher.h"

namespace jobs {

class TOpenSslCrypt final : public TCryptComponent {
 public:
  // Nullptr when the library cannot provide AES-256-CBC, SHA-256 or MD5.
  static std::unique_ptr<TOpenSslCrypt> Create();

  ~TOpenSslCrypt() override;
  TOpenSslCrypt(const TOpenSslCrypt&) = delete;
  TOpenSslCrypt& operator=(const TOpenSslCrypt&) = delete;

  void SetCryptAlgorithm(const std::string& name) override;
  void SetCipherMode(const std::string& name) override;
  void SetHashAlgorithm(const std::string& name) override;
  void SetEncodingMode(const std::string& name) override;
  void SetCharset(const std::string& name) override;
  void SetKeyBits(int bits) override;

  std::vector<std::uint8_t> HashToBytes(const std::string& text) override;
  std::string HashToText(const std::string& text) override;
  std::string EncodeBytes(const std::vector<std::uint8_t>& bytes,
                          const std::string& encoding) override;
  void SetKeyFromText(const std::string& text, const std::string& encoding) override;
  void SetIvFromText(const std::string& text, const std::string& encoding) override;

  int EncryptFileToFile(const std::string& source, const std::string& target) override;
  int DecryptFileToFile(const std::string& source, const std::string& target) override;
  std::string ErrorText() const override;

  void SetProgress(archive::ProgressCallback progress) override;

  // Bytes read and ciphered per step of a file operation.
  static constexpr std::size_t kChunkSize = crypto::kFileChunkSize;

 private:
  struct Impl;
  explicit TOpenSslCrypt(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace jobs
