// The cipher component with a fault planted under it: the OpenSSL component
// does all the work, but the container it writes takes only so many of the
// archive's bytes (or cannot be committed), and the container it reads has
// a stretch that cannot be read. The jobs take it through
// JobServices::cryptFactory. Header-only: for the tests of the jobs and of
// the command line, which link the cipher.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "crypto/cipher_component.h"
#include "crypto/cipher_errors.h"
#include "crypto/crypt_component.h"
#include "fault_devices.h"
#include "forwarding_crypt.h"
#include "platform/file_handle.h"

namespace testing_support {

struct FaultPlan {
  // The container takes this many bytes of the archive, then the write
  // fails with `writeError`.
  std::optional<std::uint64_t> writeLimit;
  int writeError = ENOSPC;
  // Committing the container fails with this error.
  std::optional<int> commitError;
  // Reads of the archive's bytes [first, second) fail with `readError`.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> unreadable;
  int readError = EIO;
  // When set, receives the archive's bytes as they go into the cipher.
  std::shared_ptr<std::string> archiveBytes;
};

// A container stream that fails as FaultPlan says, raising what the
// cipher's own stream raises for the same error from the file system.
class FaultyEncryptStream final : public crypto::IEncryptStream {
 public:
  FaultyEncryptStream(std::unique_ptr<crypto::IEncryptStream> real, FaultPlan plan,
                      std::string target)
      : real_(std::move(real)),
        plan_(std::move(plan)),
        target_(std::move(target)),
        limited_(*real_, plan_.writeLimit.value_or(UINT64_MAX), plan_.writeError) {}

  void Write(const void* data, std::size_t size) override {
    if (plan_.archiveBytes) {
      plan_.archiveBytes->append(static_cast<const char*>(data), size);
    }
    try {
      limited_.Write(data, size);
    } catch (const platform::EFileError& error) {
      throw WriteFailure(error.code());
    }
  }

  void Commit() override {
    if (plan_.commitError) {
      throw WriteFailure(std::error_code(*plan_.commitError, std::generic_category()));
    }
    real_->Commit();
  }

 private:
  crypto::EContainerWrite WriteFailure(const std::error_code& code) const {
    return crypto::EContainerWrite(
        crypto::FileFailureText(crypto::FileStage::Write, code, {}, target_),
        crypto::ECryptoError::Cause::CannotWrite, target_, code);
  }

  std::unique_ptr<crypto::IEncryptStream> real_;
  FaultPlan plan_;
  std::string target_;
  FailAfterSink limited_;
};

// The decrypting view with an unreadable stretch, as FaultPlan says.
class FaultyView final : public interfaces::IByteSource {
 public:
  FaultyView(std::unique_ptr<interfaces::IByteSource> real, const FaultPlan& plan)
      : real_(std::move(real)),
        stretch_(*real_, plan.unreadable ? plan.unreadable->first : 0,
                 plan.unreadable ? plan.unreadable->second : 0, plan.readError) {}
  std::uint64_t Size() const override { return stretch_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    return stretch_.ReadAt(offset, buffer, size);
  }

 private:
  std::unique_ptr<interfaces::IByteSource> real_;
  UnreadableStretchSource stretch_;
};

class FaultyCrypt final : public ForwardingCrypt {
 public:
  // Makes components with `plan` over the OpenSSL one.
  static crypto::CryptFactory Factory(FaultPlan plan) {
    return [plan]() -> std::unique_ptr<crypto::ICryptComponent> {
      return std::make_unique<FaultyCrypt>(crypto::CipherComponent::Create(), plan);
    };
  }

  FaultyCrypt(std::unique_ptr<crypto::ICryptComponent> real, FaultPlan plan)
      : ForwardingCrypt(std::move(real)), plan_(std::move(plan)) {}

  std::unique_ptr<crypto::IEncryptStream> OpenEncryptStream(const std::string& target) override {
    return std::make_unique<FaultyEncryptStream>(Real().OpenEncryptStream(target), plan_, target);
  }
  std::unique_ptr<interfaces::IByteSource> OpenDecryptView(const std::string& path) override {
    return std::make_unique<FaultyView>(Real().OpenDecryptView(path), plan_);
  }

 private:
  FaultPlan plan_;
};

}  // namespace testing_support
