// The decrypting, seekable view of a container (AES-CBC, block by block).
#include "crypto/container_view.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "crypto/aes_block.h"
#include "crypto/cbc_padding.h"
#include "crypto/cipher_errors.h"
#include "crypto/crypto_error.h"
#include "platform/open_file_info.h"

namespace crypto {

namespace {

// Decrypted in windows of this size: long runs for the cipher, little memory.
// The fuzz build makes it small, so that small inputs cross windows.
#ifdef LOMRE_VIEW_WINDOW
constexpr std::size_t kWindowSize = LOMRE_VIEW_WINDOW;
#else
constexpr std::size_t kWindowSize = std::size_t{256} * 1024;
#endif

// Deciphers whole blocks, chained from `chain`; a failure of the library is
// the view's own.
void Decipher(AesCbc& aes, const unsigned char* chain, const unsigned char* in, unsigned char* out,
              std::size_t size) {
  try {
    aes.Decrypt(chain, in, out, size);
  } catch (const ECryptoError&) {
    throw ECryptoError(kDecipherFailed);
  }
}

}  // namespace

std::unique_ptr<ContainerView> ContainerView::Open(std::unique_ptr<AesCbc> aes,
                                                   const std::string& iv, const std::string& path) {
  if (!aes || iv.size() != kAesBlockSize) {
    throw ECryptoError(kCipherStartFailed);
  }

  // The name may have become a FIFO or a device since it was looked at: the
  // open never waits, and what was opened must be a regular file.
  platform::File file;
  try {
    file = platform::File(path, platform::File::Mode::ReadWithoutWaiting);
  } catch (const platform::EFileError& error) {
    throw ECryptoError(FileFailureText(FileStage::OpenSource, error.code(), path, {}),
                       ECryptoError::Cause::CannotRead, path, error.code());
  }
  if (const auto opened = platform::DescribeOpenFile(file); !opened || !opened->regular) {
    throw ECryptoError(ReadFailureText(path));
  }
  std::unique_ptr<ContainerView> view(new ContainerView(std::move(file), std::move(aes), iv));
  const std::string damaged = WrongPasswordText(path);
  try {
    view->cipherSize_ = view->file_.Size();
  } catch (const platform::EFileError& error) {
    throw ECryptoError(ReadFailureText(path), ECryptoError::Cause::CannotRead, path, error.code());
  }
  if (view->cipherSize_ == 0 || view->cipherSize_ % kAesBlockSize != 0) {
    throw ECryptoError(damaged, ECryptoError::Cause::WrongPassword, path);
  }
  unsigned char last[kAesBlockSize] = {};
  bool complete = false;
  std::error_code readError = std::make_error_code(std::errc::io_error);
  try {
    complete = view->DecryptLastBlock(last);
  } catch (const platform::EFileError& error) {
    readError = error.code();
  } catch (const std::exception&) {
    complete = false;
  }
  if (!complete) {
    throw ECryptoError(ReadFailureText(path), ECryptoError::Cause::CannotRead, path, readError);
  }
  const unsigned pad = PaddingLength(last);
  WipeBytes(last, sizeof last);
  if (pad == 0) {
    throw ECryptoError(damaged, ECryptoError::Cause::WrongPassword, path);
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
  Decipher(*aes_, chain, tail + kAesBlockSize, last, kAesBlockSize);
  return true;
}

ContainerView::ContainerView(platform::File file, std::unique_ptr<AesCbc> aes, std::string iv)
    : file_(std::move(file)), aes_(std::move(aes)), iv_(std::move(iv)) {}

ContainerView::~ContainerView() {
  if (!window_.empty()) {
    WipeBytes(window_.data(), window_.size());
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
    throw platform::EFileError(std::make_error_code(std::errc::io_error),
                               "Container changed while it was read");
  }
  if (start == 0) {
    std::memcpy(encrypted_.data(), iv_.data(), kAesBlockSize);
  }
  Decipher(*aes_, encrypted_.data(), encrypted_.data() + kAesBlockSize, window_.data(), length);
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
