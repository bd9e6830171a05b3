// The decrypting, seekable view of a container (AES-256-CBC, block by block).
#include "crypto/container_view.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "crypto/cipher_errors.h"
#include "crypto/openssl_handles.h"

namespace crypto {

namespace {

// Decrypted in windows of this size: long runs for the cipher, little memory.
constexpr std::size_t kWindowSize = std::size_t{256} * 1024;

}  // namespace

// One AES-256-CBC decryption context without padding; the padding of the
// last block is checked by the view itself.
struct ContainerView::Cipher {
  CipherPtr cipher;
  CipherCtxPtr ctx;
  unsigned char key[kKeySize] = {};

  ~Cipher() { OPENSSL_cleanse(key, sizeof key); }

  // Decrypts whole blocks of `in` into `out`, chained from `chain`.
  void Decrypt(const unsigned char* chain, const unsigned char* in, unsigned char* out,
               std::size_t size) {
    int produced = 0;
    if (EVP_DecryptInit_ex2(ctx.get(), cipher.get(), key, chain, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &produced, in, static_cast<int>(size)) != 1 ||
        static_cast<std::size_t>(produced) != size) {
      ERR_clear_error();
      throw std::runtime_error(kDecipherFailed);
    }
  }
};

std::unique_ptr<ContainerView> ContainerView::Open(const std::string& path,
                                                   const std::vector<std::uint8_t>& key,
                                                   const std::string& iv, std::string& error) {
  const std::string damaged = WrongPasswordText(path);
  auto cipher = std::make_unique<Cipher>();
  cipher->cipher.reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  cipher->ctx.reset(EVP_CIPHER_CTX_new());
  if (!cipher->cipher || !cipher->ctx || key.size() != kKeySize || iv.size() != kBlockSize) {
    ERR_clear_error();
    error = kCipherStartFailed;
    return nullptr;
  }
  std::memcpy(cipher->key, key.data(), kKeySize);

  platform::File file;
  if (!platform::File::TryOpen(path, platform::File::Mode::Read, file)) {
    error = crypto::FileFailureText(crypto::FileStage::OpenSource,
                                    std::error_code(errno, std::generic_category()), path, {});
    return nullptr;
  }
  std::unique_ptr<ContainerView> view(new ContainerView(std::move(file), std::move(cipher), iv));
  try {
    view->cipherSize_ = view->file_.Size();
    if (view->cipherSize_ == 0 || view->cipherSize_ % kBlockSize != 0) {
      error = damaged;
      return nullptr;
    }
    // The last block, with the block before it (or the vector) as its chain.
    unsigned char tail[2 * kBlockSize] = {};
    const std::uint64_t lastStart = view->cipherSize_ - kBlockSize;
    const unsigned char* chain = reinterpret_cast<const unsigned char*>(view->iv_.data());
    if (lastStart > 0) {
      view->file_.Seek(lastStart - kBlockSize);
      if (view->file_.ReadFull(tail, sizeof tail) != sizeof tail) {
        error = ReadFailureText(path);
        return nullptr;
      }
      chain = tail;
    } else if (view->file_.ReadFull(tail + kBlockSize, kBlockSize) != kBlockSize) {
      error = ReadFailureText(path);
      return nullptr;
    }
    unsigned char last[kBlockSize] = {};
    view->cipher_->Decrypt(chain, tail + kBlockSize, last, kBlockSize);
    const unsigned pad = last[kBlockSize - 1];
    bool sound = pad >= 1 && pad <= kBlockSize;
    for (unsigned i = 0; sound && i < pad; ++i) {
      sound = last[kBlockSize - 1 - i] == pad;
    }
    OPENSSL_cleanse(last, sizeof last);
    if (!sound) {
      error = damaged;
      return nullptr;
    }
    view->plainSize_ = view->cipherSize_ - pad;
  } catch (const std::exception&) {
    error = ReadFailureText(path);
    return nullptr;
  }
  return view;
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
    encrypted_.resize(kBlockSize + kWindowSize);
    window_.resize(kWindowSize);
  }
  windowFill_ = 0;
  const std::uint64_t readFrom = start == 0 ? 0 : start - kBlockSize;
  unsigned char* const into = start == 0 ? encrypted_.data() + kBlockSize : encrypted_.data();
  const std::size_t want = length + (start == 0 ? 0 : kBlockSize);
  file_.Seek(readFrom);
  if (file_.ReadFull(into, want) != want) {
    // The container shrank under us: the file layer reports it as a short read.
    throw platform::FileError(EIO, "Container changed while it was read");
  }
  if (start == 0) {
    std::memcpy(encrypted_.data(), iv_.data(), kBlockSize);
  }
  cipher_->Decrypt(encrypted_.data(), encrypted_.data() + kBlockSize, window_.data(), length);
  windowStart_ = start;
  windowFill_ = length;
}

std::size_t ContainerView::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size && offset < plainSize_) {
    if (offset < windowStart_ || offset >= windowStart_ + windowFill_) {
      Fill(offset - offset % kBlockSize);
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
