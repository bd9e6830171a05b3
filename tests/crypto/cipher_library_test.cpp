// The build's cipher library (OpenSSL here, CNG on Windows) against known
// answers: the NIST AES-256-CBC vector, the chain carried across calls, any
// block deciphered from the one before it, SHA-256 and MD5, and Base64 of
// every short length, in one line.
#include "crypto/cipher_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "crypto/encodings.h"

namespace {

using crypto::AesCbc;
using crypto::CipherLibrary;
using crypto::kAesBlockSize;

std::string FromHex(const std::string& hex) { return crypto::FromHex(hex).value(); }

std::string Hex(const std::string& bytes) {
  return crypto::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// NIST SP 800-38A, F.2.5 and F.2.6: CBC-AES256, four blocks.
const std::string kNistKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const std::string kNistIv = "000102030405060708090a0b0c0d0e0f";
const std::string kNistPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string kNistCipher =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

class CipherLibraryTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(library_, nullptr); }

  std::unique_ptr<CipherLibrary> library_ = CipherLibrary::Open();
};

TEST_F(CipherLibraryTest, NistVectorInOneCallAndBlockByBlock) {
  const std::string plain = FromHex(kNistPlain);
  auto aes = library_->MakeAesCbc(FromHex(kNistKey));

  unsigned char chain[kAesBlockSize];
  std::memcpy(chain, FromHex(kNistIv).data(), kAesBlockSize);
  std::string whole(plain.size(), '\0');
  aes->Encrypt(chain, Bytes(plain), Bytes(whole), plain.size());
  EXPECT_EQ(Hex(whole), crypto::ToHex(Bytes(FromHex(kNistCipher)), 64));
  // The chain left behind is the last ciphertext block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chain), kAesBlockSize), whole.substr(48));

  // One block per call: the chain the caller carries links them.
  std::memcpy(chain, FromHex(kNistIv).data(), kAesBlockSize);
  std::string pieces(plain.size(), '\0');
  for (std::size_t at = 0; at < plain.size(); at += kAesBlockSize) {
    aes->Encrypt(chain, Bytes(plain) + at, Bytes(pieces) + at, kAesBlockSize);
  }
  EXPECT_EQ(pieces, whole);
}

TEST_F(CipherLibraryTest, AnyBlockDeciphersFromTheOneBeforeIt) {
  const std::string cipher = FromHex(kNistCipher);
  const std::string plain = FromHex(kNistPlain);
  const std::string iv = FromHex(kNistIv);
  auto aes = library_->MakeAesCbc(FromHex(kNistKey));

  std::string whole(cipher.size(), '\0');
  aes->Decrypt(Bytes(iv), Bytes(cipher), Bytes(whole), cipher.size());
  EXPECT_EQ(whole, plain);

  // Backwards, the last block first, as the view reads a container.
  for (std::size_t at = cipher.size(); at > 0;) {
    at -= kAesBlockSize;
    const unsigned char* chain = at == 0 ? Bytes(iv) : Bytes(cipher) + at - kAesBlockSize;
    std::string block(kAesBlockSize, '\0');
    aes->Decrypt(chain, Bytes(cipher) + at, Bytes(block), kAesBlockSize);
    EXPECT_EQ(block, plain.substr(at, kAesBlockSize)) << at;
  }

  // The same block twice in a row, as when the view's window starts at the
  // block it deciphered first: the second call starts from the chain given.
  const unsigned char* lastChain = Bytes(cipher) + cipher.size() - 2 * kAesBlockSize;
  for (int round = 0; round < 2; ++round) {
    std::string block(kAesBlockSize, '\0');
    aes->Decrypt(lastChain, lastChain + kAesBlockSize, Bytes(block), kAesBlockSize);
    EXPECT_EQ(block, plain.substr(plain.size() - kAesBlockSize)) << round;
  }
}

TEST_F(CipherLibraryTest, ShorterKeys) {
  // NIST SP 800-38A, F.2.1 and F.2.3: the first block under 128 and 192 bits.
  struct Case {
    const char* key;
    const char* cipher;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "4f021db243bc633d7178183a9fa071e8"},
  };
  const std::string plain = FromHex(kNistPlain).substr(0, kAesBlockSize);
  for (const auto& c : cases) {
    auto aes = library_->MakeAesCbc(FromHex(c.key));
    unsigned char chain[kAesBlockSize];
    std::memcpy(chain, FromHex(kNistIv).data(), kAesBlockSize);
    std::string block(kAesBlockSize, '\0');
    aes->Encrypt(chain, Bytes(plain), Bytes(block), kAesBlockSize);
    EXPECT_EQ(Hex(block), crypto::ToHex(Bytes(FromHex(c.cipher)), kAesBlockSize)) << c.key;
  }
}

TEST_F(CipherLibraryTest, Digests) {
  struct Case {
    CipherLibrary::Digest digest;
    std::string text;
    const char* hex;
  };
  const Case cases[] = {
      {CipherLibrary::Digest::Sha256, "",
       "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {CipherLibrary::Digest::Sha256, "abc",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {CipherLibrary::Digest::Sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      // The container key of "blåbær" (Windows-1252 bytes).
      {CipherLibrary::Digest::Sha256,
       "bl\xe5"
       "b\xe6r",
       "88762752AC077C4F6D47304515BE72DACA5B0121ED529AB8CB694945BD01F66D"},
      {CipherLibrary::Digest::Md5, "", "D41D8CD98F00B204E9800998ECF8427E"},
      {CipherLibrary::Digest::Md5, "abc", "900150983CD24FB0D6963F7D28E17F72"},
      {CipherLibrary::Digest::Md5, "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(library_->Hash(c.digest, c.text)), c.hex) << c.text;
  }
}

// Every length from 0 to 64 bytes: the length a line-free encoding has, no
// line breaks, and back to the same bytes.
TEST_F(CipherLibraryTest, Base64OfEveryShortLengthInOneLine) {
  std::string bytes;
  for (std::size_t size = 0; size <= 64; ++size) {
    const std::string text = crypto::ToBase64(Bytes(bytes), bytes.size());
    EXPECT_EQ(text.size(), (size + 2) / 3 * 4) << size;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << size;
    EXPECT_EQ(crypto::FromBase64(text), bytes) << size;
    bytes.push_back(static_cast<char>(255 - size * 7));
  }
}

TEST_F(CipherLibraryTest, Base64OfALongerRun) {
  std::string bytes;
  for (std::size_t i = 0; i < 100; ++i) {
    bytes.push_back(static_cast<char>((i * 31 + 7) % 251));
  }
  const std::string text =
      "ByZFZIOiweAEI0JhgJ++3QEgP159nLva+R08W3qZuNf2GjlYd5a11PMXNlV0k7LR8BQzUnGQr87tETBPbo2sy+oOLUxr"
      "iqnI5wsqSWiHpsXkCCdGZYSjwuEFJENigaC/3gIhQA==";
  EXPECT_EQ(crypto::ToBase64(Bytes(bytes), bytes.size()), text);
  EXPECT_EQ(crypto::FromBase64(text), bytes);
}

// White space and characters outside the alphabet are refused by either
// library (crypt32 would skip white space); left-over bits in the last
// character are ignored by both.
TEST_F(CipherLibraryTest, Base64ReadsAlikeInEitherLibrary) {
  for (const char* text : {" Zg=", "Zm 9", "Zm9\n", "Zm9v YmFy", "Zm9v\r\nYmFy", "Zm-_"}) {
    EXPECT_EQ(crypto::FromBase64(text), std::nullopt) << text;
  }
  EXPECT_EQ(crypto::FromBase64("Zh=="), "f");
  EXPECT_EQ(crypto::FromBase64("AAAA"), std::string(3, '\0'));
}

// Padding is only at the very end and at most two characters; blanks after
// the text are no part of it. The library's own decoder takes each of these.
TEST_F(CipherLibraryTest, Base64RefusesPaddingOutOfPlaceAndTrailingBlanks) {
  for (const char* text :
       {"l==D", "====", "Z===", "Zg==Zm9v", "Zm8=    ", "Zm9v\t\t\t\t", "Zm9v=Zg="}) {
    EXPECT_EQ(crypto::FromBase64(text), std::nullopt) << text;
  }
  EXPECT_EQ(crypto::FromBase64("Zm8="), "fo");
  EXPECT_EQ(crypto::FromBase64("Zm9vYg=="), "foob");
}

}  // namespace
