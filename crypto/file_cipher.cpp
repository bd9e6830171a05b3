// AES-CBC of a whole file into another, streamed.
#include "crypto/file_cipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <new>

#include "crypto/cipher_errors.h"
#include "crypto/openssl_handles.h"
#include "platform/atomic_file.h"
#include "platform/file_handle.h"

namespace crypto {

namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kBufferAlignment = 4096;

// A page-aligned byte buffer, so whole chunks go to and from the kernel
// without straddling pages.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t size)
      : data_(static_cast<unsigned char*>(
            ::operator new (size, std::align_val_t{kBufferAlignment}))) {}
  ~AlignedBuffer() { ::operator delete (data_, std::align_val_t{kBufferAlignment}); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  unsigned char* get() const { return data_; }

 private:
  unsigned char* data_;
};

// Raised inside a file operation when the target took fewer bytes than given.
struct TargetFull {};

}  // namespace

bool CipherFile(const EVP_CIPHER* cipher, const std::string& key, const std::string& iv,
                bool encrypt, const std::string& source, const std::string& target,
                const interfaces::ProgressCallback& progress, std::string& error) {
  const CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_CipherInit_ex2(ctx.get(), cipher, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0,
                         nullptr) != 1) {
    error = std::string(kCipherStartFailed) + ": " + OpenSslErrorText();
    return false;
  }

  FileStage stage = FileStage::OpenSource;
  try {
    platform::File in(source, platform::File::Mode::Read);
    const std::uint64_t total = in.Size();
    stage = FileStage::Write;
    // The container is kept, so it gets the usual mode and reaches the disk
    // before it replaces anything; the decrypted archive is plain data that
    // lives for one job, so it stays private and is never forced out.
    platform::AtomicFile out(target, encrypt ? platform::AtomicFile::Visibility::Default
                                             : platform::AtomicFile::Visibility::OwnerOnly);
    const auto put = [&out](const unsigned char* data, int length) {
      const auto size = static_cast<std::size_t>(length);
      if (size > 0 && out.Stream().Write(data, size) != size) {
        throw TargetFull{};
      }
    };

    // Encryption works in place: whole blocks go straight through, so the
    // output never outruns the input. Decryption holds back a block for the
    // padding check and so needs a second buffer.
    const AlignedBuffer input(kFileChunkSize);
    const AlignedBuffer output(encrypt ? kBlockSize : kFileChunkSize + kBlockSize);
    unsigned char* const sink = encrypt ? input.get() : output.get();
    std::uint64_t done = 0;
    for (;;) {
      stage = FileStage::Read;
      const std::size_t count = in.ReadFull(input.get(), kFileChunkSize);
      if (count == 0) {
        break;
      }
      stage = FileStage::Write;
      int produced = 0;
      if (EVP_CipherUpdate(ctx.get(), sink, &produced, input.get(), static_cast<int>(count)) != 1) {
        error = std::string(kCipherFailed) + ": " + OpenSslErrorText();
        return false;
      }
      put(sink, produced);
      done += count;
      if (progress) {
        progress(done, total);
      }
      if (count < kFileChunkSize) {
        break;
      }
    }
    unsigned char last[2 * kBlockSize] = {};
    int produced = 0;
    if (EVP_CipherFinal_ex(ctx.get(), last, &produced) != 1) {
      error = encrypt ? std::string(kCipherFailed) + ": " + OpenSslErrorText()
                      : WrongPasswordText(source);
      ERR_clear_error();
      return false;
    }
    put(last, produced);
    out.Commit(encrypt);
    return true;
  } catch (const TargetFull&) {
    error = NoRoomText(target);
  } catch (const platform::FileError& failure) {
    error = FileFailureText(stage, failure.code(), source, target);
  }
  return false;
}

}  // namespace crypto
