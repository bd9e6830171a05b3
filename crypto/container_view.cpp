// The decrypting, seekable view of a container (AES-CBC, block by block).
#include "crypto/container_view.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "crypto/aes_block.h"
#include "crypto/cipher_errors.h"
#include "crypto/crypto_error.h"
#include "crypto/openssl_handles.h"

namespace crypto {

namespace {

// Decrypted in windows of this size: long runs for the cipher, little memory.
constexpr std::size_t kWindowSize = std::size_t{256} * 1024;

}  // namespace

// One AES-CBC decryption context without padding; the padding of the last
// block is checked by the view itself.
struct ContainerView::Cipher {
  CipherPtr cipher;
  CipherCtxPtr ctx;
  std::string key;

  ~Cipher() { OPENSSL_cleanse(key.data(), key.size()); }

  // Decrypts whole blocks of `in` into `out`, chained from `chain`.
  void Decrypt(const unsigned char* chain, const unsigned char* in, unsigned char* out,
               std::size_t size) {
    int produced = 0;
    if (EVP_DecryptInit_ex2(ctx.get(), cipher.get(),
                            reinterpret_cast<const unsigned char*>(key.data()), chain,
                            nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &produced, in, static_cast<int>(size)) != 1 ||
        static_cast<std::size_t>(produced) != size) {
      ERR_clear_error();
      throw ECryptoError(kDecipherFailed);
    }
  }
};

namespace {

// Checks the PKCS#7 padding of the decrypted last block; its length, or 0
// when it does not check.
unsigned PaddingLength(const unsigned char (&last)[kAesBlockSize]) {
  const unsigned pad = last[kAesBlockSize - 1];
  bool sound = pad >= 1 && pad <= kAesBlockSize;
  for (unsigned i = 0; sound && i < pad; ++i) {
    sound = last[kAesBlockSize - 1 - i] == pad;
  }
  return sound ? pad : 0;
}

}  // namespace

std::unique_ptr<ContainerView> ContainerView::Open(EVP_CIPHER* cipher, const std::string& key,
                                                   const std::string& iv, const std::string& path) {
  auto state = std::make_unique<Cipher>();
  if (EVP_CIPHER_up_ref(cipher) == 1) {
    state->cipher.reset(cipher);
  }
  state->ctx.reset(EVP_CIPHER_CTX_new());
  if (!state->cipher || !state->ctx ||
      key.size() != static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher)) ||
      iv.size() != kAesBlockSize) {
    ERR_clear_error();
    throw ECryptoError(kCipherStartFailed);
  }
  state->key = key;

  platform::File file;
  try {
    file = platform::File(path, platform::File::Mode::Read);
  } catch (const platform::EFileError& error) {
    throw ECryptoError(FileFailureText(FileStage::OpenSource, error.code(), path, {}));
  }
  std::unique_ptr<ContainerView> view(new ContainerView(std::move(file), std::move(state), iv));
  const std::string damaged = WrongPasswordText(path);
  try {
    view->cipherSize_ = view->file_.Size();
  } catch (const platform::EFileError&) {
    throw ECryptoError(ReadFailureText(path));
  }
  if (view->cipherSize_ == 0 || view->cipherSize_ % kAesBlockSize != 0) {
    throw ECryptoError(damaged);
  }
  unsigned char last[kAesBlockSize] = {};
  bool complete = false;
  try {
    complete = view->DecryptLastBlock(last);
  } catch (const std::exception&) {
    complete = false;
  }
  if (!complete) {
    throw ECryptoError(ReadFailureText(path));
  }
  const unsigned pad = PaddingLength(last);
  OPENSSL_cleanse(last, sizeof last);
  if (pad == 0) {
    throw ECryptoError(damaged);
  }
  view->plainSize_ = view->cipherSize_ - pad;
  return view;
}

bool ContainerView::DecryptLastBlock(unsigned char (&last)[kAesBlockSize]) {
  // The last block, with the block before it (or the vector) as its chain.
  unsigned char tail[2 * kAesBlockSize] = {};
  const std::uint64_t lastStart = cipherSize_ - kAesBlockSize;
  const unsigned char* chain = reinterpret_cast<const unsigned char*>(iv_.data());
  if (lastStart > 0) {
    file_.Seek(lastStart - kAesBlockSize);
    if (file_.ReadFull(tail, sizeof tail) != sizeof tail) {
      return false;
    }
    chain = tail;
  } else if (file_.ReadFull(tail + kAesBlockSize, kAesBlockSize) != kAesBlockSize) {
    return false;
  }
  cipher_->Decrypt(chain, tail + kAesBlockSize, last, kAesBlockSize);
  return true;
}

ContainerView::ContainerView(platform::File file, std::unique_ptr<Cipher> cipher, std::string iv)
    : file_(std::move(file)), cipher_(std::move(cipher)), iv_(std::move(iv)) {}

ContainerView::~ContainerView() {
  if (!window_.empty()) {
    OPENSSL_cleanse(window_.data(), window_.size());
  }
}

void ContainerView::Fill(std::uint64_t start) {
  const auto length =
      static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, cipherSize_ - start));
  if (encrypted_.empty()) {
    encrypted_.resize(kAesBlockSize + kWindowSize);
    window_.resize(kWindowSize);
  }
  windowFill_ = 0;
  const std::uint64_t readFrom = start == 0 ? 0 : start - kAesBlockSize;
  unsigned char* const into = start == 0 ? encrypted_.data() + kAesBlockSize : encrypted_.data();
  const std::size_t want = length + (start == 0 ? 0 : kAesBlockSize);
  file_.Seek(readFrom);
  if (file_.ReadFull(into, want) != want) {
    // The container shrank under us: the file layer reports it as a short read.
    throw platform::EFileError(EIO, "Container changed while it was read");
  }
  if (start == 0) {
    std::memcpy(encrypted_.data(), iv_.data(), kAesBlockSize);
  }
  cipher_->Decrypt(encrypted_.data(), encrypted_.data() + kAesBlockSize, window_.data(), length);
  windowStart_ = start;
  windowFill_ = length;
}

std::size_t ContainerView::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size && offset < plainSize_) {
    if (offset < windowStart_ || offset >= windowStart_ + windowFill_) {
      Fill(offset - offset % kAesBlockSize);
    }
    const auto at = static_cast<std::size_t>(offset - windowStart_);
    const std::size_t take = static_cast<std::size_t>(
        std::min<std::uint64_t>({size - done, windowFill_ - at, plainSize_ - offset}));
    std::memcpy(out + done, window_.data() + at, take);
    done += take;
    offset += take;
  }
  return done;
}

}  // namespace crypto
