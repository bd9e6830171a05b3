// Cipher components for the cases: made and keyed as the cases need, and
// the cipher layer's error an operation raised.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "crypto/cipher_component.h"
#include "crypto/crypto_error.h"
#include "test_support.h"

namespace testing_support {

// What the operation raised as the cipher layer's error; empty when it
// finished.
inline std::string FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const crypto::ECryptoError& failure) {
    return failure.what();
  }
  return {};
}

inline std::unique_ptr<crypto::CipherComponent> MakeCrypt() {
  auto crypt = crypto::CipherComponent::Create();
  EXPECT_NE(crypt, nullptr);
  return crypt;
}

// An instance set up with a raw key and vector given in hex.
inline std::unique_ptr<crypto::CipherComponent> RawCrypt(const std::string& keyHex,
                                                         const std::string& ivHex) {
  auto crypt = MakeCrypt();
  crypt->SetCryptAlgorithm("aes");
  crypt->SetCipherMode("cbc");
  crypt->SetKeyBits(256);
  crypt->SetKeyFromText(keyHex, "hex");
  crypt->SetIvFromText(ivHex, "hex");
  return crypt;
}

// An instance keyed as a container is: the key is the SHA-256 of the
// password, the vector the container's fixed one.
inline std::unique_ptr<crypto::CipherComponent> ContainerCrypt(const std::string& password) {
  return RawCrypt(Sha256Hex(password), kContainerIvHex);
}

}  // namespace testing_support
