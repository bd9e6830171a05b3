// The container's cipher stream: AES-CBC with PKCS#7 padding into a file.
#include "crypto/aes_file_stream.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "crypto/aes_block.h"
#include "crypto/cipher_errors.h"
#include "crypto/openssl_handles.h"
#include "platform/atomic_file.h"

namespace crypto {

namespace {

std::string WriteFailure(const std::error_code& code, const std::string& target) {
  return crypto::FileFailureText(crypto::FileStage::Write, code, {}, target);
}

class AesFileStream final : public IEncryptStream {
 public:
  AesFileStream(const EVP_CIPHER* cipher, const std::string& key, const std::string& iv,
                const std::string& target)
      : target_(target), file_(Create(target)), ctx_(EVP_CIPHER_CTX_new()) {
    if (!ctx_ ||
        EVP_EncryptInit_ex2(ctx_.get(), cipher, reinterpret_cast<const unsigned char*>(key.data()),
                            reinterpret_cast<const unsigned char*>(iv.data()), nullptr) != 1) {
      throw EContainerWrite(std::string(kCipherStartFailed) + ": " + OpenSslErrorText());
    }
  }

  void Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const std::size_t piece = std::min(size, kStreamChunkSize);
      buffer_.resize(piece + kAesBlockSize);
      int produced = 0;
      if (EVP_EncryptUpdate(ctx_.get(), buffer_.data(), &produced, bytes,
                            static_cast<int>(piece)) != 1) {
        throw EContainerWrite(std::string(kCipherFailed) + ": " + OpenSslErrorText());
      }
      Put(buffer_.data(), static_cast<std::size_t>(produced));
      bytes += piece;
      size -= piece;
    }
  }

  void Commit() override {
    unsigned char last[2 * kAesBlockSize] = {};
    int produced = 0;
    if (EVP_EncryptFinal_ex(ctx_.get(), last, &produced) != 1) {
      throw EContainerWrite(std::string(kCipherFailed) + ": " + OpenSslErrorText());
    }
    Put(last, static_cast<std::size_t>(produced));
    try {
      // The container is kept: it reaches the disk before it replaces
      // anything.
      file_->Commit(true);
    } catch (const platform::EFileError& error) {
      throw EContainerWrite(WriteFailure(error.code(), target_));
    }
  }

 private:
  static std::unique_ptr<platform::AtomicFile> Create(const std::string& target) {
    try {
      return std::make_unique<platform::AtomicFile>(target,
                                                    platform::AtomicFile::Visibility::Default);
    } catch (const platform::EFileError& error) {
      throw EContainerWrite(WriteFailure(error.code(), target));
    }
  }

  void Put(const unsigned char* data, std::size_t size) {
    std::size_t written = 0;
    try {
      written = file_->Stream().Write(data, size);
    } catch (const platform::EFileError& error) {
      throw EContainerWrite(WriteFailure(error.code(), target_));
    }
    if (written != size) {
      throw EContainerWrite(crypto::NoRoomText(target_));
    }
  }

  std::string target_;
  std::unique_ptr<platform::AtomicFile> file_;
  CipherCtxPtr ctx_;
  std::vector<unsigned char> buffer_;
};

}  // namespace

std::unique_ptr<IEncryptStream> OpenAesFileStream(const EVP_CIPHER* cipher, const std::string& key,
                                                  const std::string& iv,
                                                  const std::string& target) {
  return std::make_unique<AesFileStream>(cipher, key, iv, target);
}

}  // namespace crypto
