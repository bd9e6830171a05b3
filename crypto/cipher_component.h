// The cipher component: its settings, the hashes, the container's key, and
// the two streams of a container (crypto/aes_file_stream.h,
// crypto/container_view.h), over the build's cipher library
// (crypto/cipher_library.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/crypt_component.h"

namespace crypto {

class CipherComponent final : public ICryptComponent {
 public:
  // Nullptr when the library cannot provide AES-256-CBC, SHA-256 or MD5.
  static std::unique_ptr<CipherComponent> Create();

  ~CipherComponent() override;
  CipherComponent(const CipherComponent&) = delete;
  CipherComponent& operator=(const CipherComponent&) = delete;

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

  void SetContainerPassword(const std::string& password) override;
  std::unique_ptr<IEncryptStream> OpenEncryptStream(const std::string& target) override;
  std::unique_ptr<interfaces::IByteSource> OpenDecryptView(const std::string& path) override;

 private:
  struct Impl;
  explicit CipherComponent(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace crypto
