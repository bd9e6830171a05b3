// The container's cipher stream: the CBC encryptor into a file.
#include "crypto/aes_file_stream.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

#include "crypto/cipher_errors.h"
#include "crypto/crypto_error.h"
#include "crypto/write_behind.h"
#include "platform/atomic_file.h"
#include "platform/background_sync.h"

namespace crypto {

namespace {

// Writing out of the container's bytes is started each time this many more
// have been written, and the file synced each time kSyncStep more have
// been sent, both on a thread of their own (platform/background_sync.h),
// so the disk works while the job goes on and the sync at the commit finds
// little left to do. A container smaller than one step starts no thread.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
constexpr std::uint64_t kSyncStep = std::uint64_t{64} << 20;
// Settling waits for the disk in steps this large, each reported.
constexpr std::uint64_t kSettleStep = std::uint64_t{256} << 10;

EContainerWrite WriteFailure(const std::error_code& code, const std::string& target) {
  return EContainerWrite(crypto::FileFailureText(crypto::FileStage::Write, code, {}, target),
                         ECryptoError::Cause::CannotWrite, target, code);
}

class AesFileStream final : public IEncryptStream {
 public:
  AesFileStream(std::unique_ptr<AesCbc> aes, const std::string& iv, const std::string& target)
      : target_(target), file_(Create(target)), encryptor_(std::move(aes), iv) {}

  void Write(const void* data, std::size_t size) override {
    try {
      encryptor_.Update(data, size, writer_);
    } catch (const EContainerWrite&) {
      throw;
    } catch (const ECryptoError& failure) {
      throw EContainerWrite(std::string(kCipherFailed) + ": " + failure.what());
    }
  }

  void Settle(const Settled& settled) override {
    writer_.Flush();
    RaiseSyncFailure();
    try {
      file_->Stream().StartWriteback(writebackFrom_, written_ - writebackFrom_);
      writebackFrom_ = written_;
      for (std::uint64_t at = 0; at < written_; at += kSettleStep) {
        const std::uint64_t size = std::min(kSettleStep, written_ - at);
        file_->Stream().WaitWriteback(at, size);
        if (settled) settled(size);
      }
    } catch (const platform::EFileError& error) {
      throw WriteFailure(error.code(), target_);
    }
  }

  void Commit() override {
    try {
      encryptor_.Finish(writer_);
    } catch (const EContainerWrite&) {
      throw;
    } catch (const ECryptoError& failure) {
      throw EContainerWrite(std::string(kCipherFailed) + ": " + failure.what());
    }
    writer_.Flush();
    RaiseSyncFailure();
    try {
      // The container is kept: it reaches the disk before it replaces
      // anything.
      file_->Commit(true);
    } catch (const platform::EFileError& error) {
      throw WriteFailure(error.code(), target_);
    }
  }

 private:
  static std::unique_ptr<platform::AtomicFile> Create(const std::string& target) {
    try {
      return std::make_unique<platform::AtomicFile>(target,
                                                    platform::AtomicFile::Visibility::Default);
    } catch (const platform::EFileError& error) {
      throw WriteFailure(error.code(), target);
    }
  }

  // Puts ciphertext into the file: on the writing thread, or on the job's
  // once WriteBehind::Flush has returned.
  void Put(const unsigned char* data, std::size_t size) {
    std::size_t written = 0;
    try {
      written = file_->Stream().Write(data, size);
    } catch (const platform::EFileError& error) {
      throw WriteFailure(error.code(), target_);
    }
    if (written != size) {
      throw EContainerWrite(crypto::NoRoomText(target_), ECryptoError::Cause::CannotWrite, target_,
                            file_->Stream().ShortWriteCause());
    }
    written_ += size;
    if (written_ - writebackFrom_ >= kWritebackStep) {
      sync_.Written(written_);
      writebackFrom_ = written_;
    }
  }

  // Waits for the writeback and syncs along the way; a sync that failed
  // fails the job, since the system may not tell the final sync of it.
  void RaiseSyncFailure() {
    if (const std::error_code failure = sync_.Finish()) {
      throw WriteFailure(failure, target_);
    }
  }

  std::string target_;
  std::unique_ptr<platform::AtomicFile> file_;
  // Destroyed before the file: waits for a step still running on it.
  platform::BackgroundSync sync_{file_->Stream(), kSyncStep};
  std::uint64_t written_ = 0;        // bytes in the file
  std::uint64_t writebackFrom_ = 0;  // where writing out has not been started yet
  CbcEncryptor encryptor_;
  WriteBehind::Sink put_ = [this](const unsigned char* data, std::size_t size) { Put(data, size); };
  // Last, so that it is destroyed first: its thread writes into the file.
  WriteBehind writer_{put_};
};

}  // namespace

std::unique_ptr<IEncryptStream> OpenAesFileStream(std::unique_ptr<AesCbc> aes,
                                                  const std::string& iv,
                                                  const std::string& target) {
  return std::make_unique<AesFileStream>(std::move(aes), iv, target);
}

}  // namespace crypto
