// A cipher component that hands every call to a real one, for test doubles
// that change only how a container is opened: they derive from it and
// override OpenEncryptStream or OpenDecryptView.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/crypt_component.h"
#include "interfaces/byte_source.h"

namespace testing_support {

// Hands each call, with its arguments and results unchanged, to the component given to the
// constructor. Settings, keys and passwords are kept by that wrapped component and not here, so
// what a test sets through this object is in place when either Open call reaches the wrapped one.
// A derived class that overrides an Open call can still get at the wrapped component through
// Real(), for instance to open the real stream and put its own around it.
class ForwardingCrypt : public crypto::ICryptComponent {
 public:
  explicit ForwardingCrypt(std::unique_ptr<crypto::ICryptComponent> real)
      : real_(std::move(real)) {}

  void SetCryptAlgorithm(const std::string& n) override { real_->SetCryptAlgorithm(n); }
  void SetCipherMode(const std::string& n) override { real_->SetCipherMode(n); }
  void SetHashAlgorithm(const std::string& n) override { real_->SetHashAlgorithm(n); }
  void SetEncodingMode(const std::string& n) override { real_->SetEncodingMode(n); }
  void SetCharset(const std::string& n) override { real_->SetCharset(n); }
  void SetKeyBits(int bits) override { real_->SetKeyBits(bits); }
  std::vector<std::uint8_t> HashToBytes(const std::string& t) override {
    return real_->HashToBytes(t);
  }
  std::string HashToText(const std::string& t) override { return real_->HashToText(t); }
  std::string EncodeBytes(const std::vector<std::uint8_t>& b, const std::string& e) override {
    return real_->EncodeBytes(b, e);
  }
  void SetKeyFromText(const std::string& t, const std::string& e) override {
    real_->SetKeyFromText(t, e);
  }
  void SetIvFromText(const std::string& t, const std::string& e) override {
    real_->SetIvFromText(t, e);
  }
  void SetContainerPassword(const std::string& p) override { real_->SetContainerPassword(p); }
  std::unique_ptr<crypto::IEncryptStream> OpenEncryptStream(const std::string& target) override {
    return real_->OpenEncryptStream(target);
  }
  std::unique_ptr<interfaces::IByteSource> OpenDecryptView(const std::string& path) override {
    return real_->OpenDecryptView(path);
  }

 protected:
  // Dereferences without a check, so the constructor must be given a component that is not null.
  // The reference holds only while this object lives.
  crypto::ICryptComponent& Real() { return *real_; }

 private:
  // Sole owner of the wrapped component. Members of a derived class are destroyed before it, so
  // they may still use Real() in their destructors.
  std::unique_ptr<crypto::ICryptComponent> real_;
};

}  // namespace testing_support
