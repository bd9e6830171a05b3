// A seekable, decrypting view of a container: the archive inside it, read
// block by block without ever being written anywhere. CBC allows this:
// ciphertext block i decrypts with ciphertext block i-1 as its chaining
// value (the fixed vector for block 0). The last block is decrypted first;
// its padding gives the archive's exact size and catches nearly every
// wrong password before anything else is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/aes_block.h"
#include "crypto/cipher_library.h"
#include "interfaces/byte_source.h"
#include "platform/file_handle.h"

namespace crypto {

// Made by ICryptComponent::OpenDecryptView, which knows the container's key.
class ContainerView final : public interfaces::IByteSource {
 public:
  // Opens `path` and checks the padding of its last block under `aes` and
  // the vector `iv`. Raises ECryptoError, in the words the cipher component
  // uses, when the vector is no block long, the file cannot be read, its
  // length is no whole number of blocks, or the padding does not check.
  static std::unique_ptr<ContainerView> Open(std::unique_ptr<AesCbc> aes, const std::string& iv,
                                             const std::string& path);

  ~ContainerView() override;
  ContainerView(const ContainerView&) = delete;
  ContainerView& operator=(const ContainerView&) = delete;

  // The size of the archive inside, padding removed.
  std::uint64_t Size() const override { return plainSize_; }
  // Raises platform::EFileError when the container cannot be read, and
  // ECryptoError when the cipher fails.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  ContainerView(platform::File file, std::unique_ptr<AesCbc> aes, std::string iv);
  // Reads and decrypts the last block into `last`; false when the file
  // ends early. Raises as ReadAt does.
  bool DecryptLastBlock(unsigned char (&last)[kAesBlockSize]);
  // Decrypts the window of blocks that starts at `start` (a block edge).
  void Fill(std::uint64_t start);

  platform::File file_;
  std::unique_ptr<AesCbc> aes_;
  std::string iv_;
  std::uint64_t cipherSize_ = 0;
  std::uint64_t plainSize_ = 0;
  std::vector<unsigned char> encrypted_;  // the chaining block, then the window
  std::vector<unsigned char> window_;     // decrypted bytes of the window
  std::uint64_t windowStart_ = 0;
  std::size_t windowFill_ = 0;
};

}  // namespace crypto
