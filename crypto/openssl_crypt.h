// The cipher component over OpenSSL 3 (EVP): its settings, the hashes, and
// the file operations, which crypto/file_cipher.h streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/crypt_component.h"
#include "crypto/file_cipher.h"

namespace crypto {

class OpenSslCrypt final : public CryptComponent {
 public:
  // Nullptr when the library cannot provide AES-256-CBC, SHA-256 or MD5.
  static std::unique_ptr<OpenSslCrypt> Create();

  ~OpenSslCrypt() override;
  OpenSslCrypt(const OpenSslCrypt&) = delete;
  OpenSslCrypt& operator=(const OpenSslCrypt&) = delete;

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
  std::unique_ptr<EncryptStream> OpenEncryptStream(const std::string& target) override;

  void SetProgress(interfaces::ProgressCallback progress) override;

  // Bytes read and ciphered per step of a file operation.
  static constexpr std::size_t kChunkSize = crypto::kFileChunkSize;

 private:
  struct Impl;
  explicit OpenSslCrypt(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace crypto
