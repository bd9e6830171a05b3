// AES-CBC with PKCS#7 padding over a stream, in chunks of whole blocks.
#include "crypto/cbc_encryptor.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace crypto {

// Turns bytes arriving in pieces of any size into CBC ciphertext. Less than a block waits in
// pending_, whole blocks go through Encipher to the sink or into lent memory, and FinishInto pads
// what is left. chain_ starts as the vector and moves on with every Encrypt call, so pieces must
// come in message order. Finishing does not put the vector back, so a new message needs a new
// object.
CbcEncryptor::CbcEncryptor(std::unique_ptr<AesCbc> aes, const std::string& iv)
    : aes_(std::move(aes)) {
  // At most one block is copied, so a longer text cannot overrun chain_.
  std::memcpy(chain_, iv.data(), std::min(iv.size(), kAesBlockSize));
}

// pending_ can still hold plaintext when Finish was not reached; buffer_ only ever receives
// ciphertext.
CbcEncryptor::~CbcEncryptor() { WipeBytes(pending_, sizeof pending_); }

void CbcEncryptor::Update(const void* data, std::size_t size, interfaces::IArchiveSink& out) {
  UpdateInto(data, size, out);
}

void CbcEncryptor::Update(const void* data, std::size_t size, ICipherRoom& out) {
  UpdateInto(data, size, out);
}

void CbcEncryptor::Finish(interfaces::IArchiveSink& out) { FinishInto(out); }

void CbcEncryptor::Finish(ICipherRoom& out) { FinishInto(out); }

template <class Out>
void CbcEncryptor::UpdateInto(const void* data, std::size_t size, Out& out) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (pendingSize_ > 0) {
    // With 10 bytes waiting and 20 arriving, 6 complete the block and 14 wait for the next call.
    const std::size_t take = std::min(size, kAesBlockSize - pendingSize_);
    std::memcpy(pending_ + pendingSize_, bytes, take);
    pendingSize_ += take;
    bytes += take;
    size -= take;
    if (pendingSize_ < kAesBlockSize) {
      return;
    }
    Encipher(pending_, kAesBlockSize, out);
    pendingSize_ = 0;
  }
  // Whole blocks straight from the caller's bytes: no copy of the bulk.
  while (size >= kAesBlockSize) {
    // Rounds down to whole blocks: of 40 bytes, 32 go out and 8 wait. The chunk size is itself a
    // multiple of 16, so the cap keeps the blocks whole.
    const std::size_t piece = std::min(size - size % kAesBlockSize, kStreamChunkSize);
    Encipher(bytes, piece, out);
    bytes += piece;
    size -= piece;
  }
  if (size > 0) {
    std::memcpy(pending_, bytes, size);
  }
  pendingSize_ = size;
}

template <class Out>
void CbcEncryptor::FinishInto(Out& out) {
  // UpdateInto leaves 0 to 15 bytes waiting, so the padding is 1 to 16: 13 waiting bytes get three
  // bytes of value 3, none get sixteen of value 16.
  const auto pad = static_cast<unsigned char>(kAesBlockSize - pendingSize_);
  std::memset(pending_ + pendingSize_, pad, pad);
  Encipher(pending_, kAesBlockSize, out);
  pendingSize_ = 0;
  WipeBytes(pending_, sizeof pending_);
}

void CbcEncryptor::Encipher(const unsigned char* data, std::size_t size,
                            interfaces::IArchiveSink& out) {
  buffer_.resize(size);
  aes_->Encrypt(chain_, data, buffer_.data(), size);
  out.Write(buffer_.data(), size);
}

void CbcEncryptor::Encipher(const unsigned char* data, std::size_t size, ICipherRoom& out) {
  while (size > 0) {
    std::size_t room = size;
    unsigned char* into = out.Room(room);
    // The lender may offer more than was asked for, so only what is left of the data is ciphered;
    // if it offers less, the loop asks again.
    room = std::min(room, size);
    aes_->Encrypt(chain_, data, into, room);
    out.Filled(room);
    data += room;
    size -= room;
  }
}

}  // namespace crypto
