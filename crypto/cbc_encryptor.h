// The encrypting half of a container's cipher: AES-CBC with PKCS#7 padding
// over a stream of bytes that arrive in pieces of any size, handed on as
// whole blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "crypto/aes_block.h"
#include "crypto/cipher_library.h"
#include "interfaces/archive_sink.h"

namespace crypto {

// Bytes ciphered per step: the buffer stays bounded whatever a caller hands
// over in one piece.
inline constexpr std::size_t kStreamChunkSize = std::size_t{1} << 20;

class CbcEncryptor {
 public:
  // `iv` is one block.
  CbcEncryptor(std::unique_ptr<AesCbc> aes, const std::string& iv);
  ~CbcEncryptor();
  CbcEncryptor(const CbcEncryptor&) = delete;
  CbcEncryptor& operator=(const CbcEncryptor&) = delete;

  // Enciphers `size` bytes; every block finished gives its ciphertext to
  // `out`. Up to one block short of a whole one waits for the next bytes.
  // Raises ECryptoError (the library's account) when the cipher fails, and
  // what `out` raises.
  void Update(const void* data, std::size_t size, interfaces::IArchiveSink& out);
  // Pads what waits to a whole block (a whole block of padding when nothing
  // does) and gives its ciphertext to `out`. Raises as Update does.
  void Finish(interfaces::IArchiveSink& out);

 private:
  void Encipher(const unsigned char* data, std::size_t size, interfaces::IArchiveSink& out);

  std::unique_ptr<AesCbc> aes_;
  unsigned char chain_[kAesBlockSize] = {};
  unsigned char pending_[kAesBlockSize] = {};
  std::size_t pendingSize_ = 0;
  std::vector<unsigned char> buffer_;
};

}  // namespace crypto
