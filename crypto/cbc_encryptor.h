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

// Where ciphertext can go without a copy: memory lent by whoever writes it
// out, filled in place by the cipher.
class ICipherRoom {
 public:
  virtual ~ICipherRoom() = default;
  // Memory for ciphertext: `size` asks for that many bytes (a multiple of
  // the AES block) and comes back as what the memory takes, a multiple of
  // the block, at least one. Raises when the ciphertext cannot be stored.
  virtual unsigned char* Room(std::size_t& size) = 0;
  // The first `size` bytes of the memory Room() gave last hold ciphertext.
  virtual void Filled(std::size_t size) = 0;
};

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
  // The same, ciphering straight into memory that `out` lends.
  void Update(const void* data, std::size_t size, ICipherRoom& out);
  void Finish(ICipherRoom& out);

 private:
  template <class Out>
  void UpdateInto(const void* data, std::size_t size, Out& out);
  template <class Out>
  void FinishInto(Out& out);
  void Encipher(const unsigned char* data, std::size_t size, interfaces::IArchiveSink& out);
  void Encipher(const unsigned char* data, std::size_t size, ICipherRoom& out);

  std::unique_ptr<AesCbc> aes_;
  unsigned char chain_[kAesBlockSize] = {};
  unsigned char pending_[kAesBlockSize] = {};
  std::size_t pendingSize_ = 0;
  std::vector<unsigned char> buffer_;
};

}  // namespace crypto
