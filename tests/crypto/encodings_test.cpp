// Hex and Base64: known vectors both ways, what does not decode, and the
// encodings chosen by name in any letter case.
#include "crypto/encodings.h"

#include <gtest/gtest.h>

#include <string>

#include "base64_vectors.h"

namespace {

// The encoders take a pointer and a length, so passing the string's own size keeps embedded zero
// bytes in the input.
std::string Hex(const std::string& bytes) {
  return crypto::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
std::string Base64(const std::string& bytes) {
  return crypto::ToBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(EncodingsTest, Base64VectorsBothWays) {
  for (const auto& [plain, encoded] : crypto_testing::kBase64Vectors) {
    EXPECT_EQ(Base64(plain), encoded) << plain;
    EXPECT_EQ(crypto::FromBase64(encoded), std::string(plain)) << encoded;
  }
  // The explicit length matters: built from the literal alone, the string would stop at its
  // leading zero byte and be empty.
  const std::string bytes("\x00\xff\x10\x80", 4);
  EXPECT_EQ(crypto::FromBase64(Base64(bytes)), bytes);
}

TEST(EncodingsTest, HexIsUpperCaseOutAndEitherCaseIn) {
  const std::string bytes("\x00\xab\xff\x10", 4);
  EXPECT_EQ(Hex(bytes), "00ABFF10");
  EXPECT_EQ(Hex(""), "");
  EXPECT_EQ(crypto::FromHex("00ABFF10"), bytes);
  EXPECT_EQ(crypto::FromHex("00abff10"), bytes);
  // Empty text decodes to a present, empty string, which differs from the nullopt that marks a
  // failure.
  EXPECT_EQ(crypto::FromHex(""), std::string());
}

TEST(EncodingsTest, TextThatDoesNotDecode) {
  // "abc" has an odd length; "12 3" has an even one, so there it is the space that must be
  // refused.
  for (const char* text : {"abc", "0g", "12 3", "zz"}) {
    EXPECT_EQ(crypto::FromHex(text), std::nullopt) << text;
  }
  // The first two have lengths 3 and 5, not multiples of four; the others have four characters,
  // some outside the alphabet.
  for (const char* text : {"Zg=", "Zm9vY", "Z!==", "####"}) {
    EXPECT_EQ(crypto::FromBase64(text), std::nullopt) << text;
  }
}

TEST(EncodingsTest, ByNameInAnyLetterCase) {
  const auto* data = reinterpret_cast<const unsigned char*>("fo");
  EXPECT_EQ(crypto::EncodeByName(data, 2, "HEX"), "666F");
  EXPECT_EQ(crypto::EncodeByName(data, 2, "Base64"), "Zm8=");
  // "ascii" is a name for decoding only, so encoding under it gives nullopt just as an unknown
  // name does.
  EXPECT_EQ(crypto::EncodeByName(data, 2, "ascii"), std::nullopt);
  EXPECT_EQ(crypto::EncodeByName(data, 2, "base32"), std::nullopt);

  EXPECT_EQ(crypto::DecodeByName("666f", "Hex"), "fo");
  EXPECT_EQ(crypto::DecodeByName("Zm8=", "BASE64"), "fo");
  // The digits come back as the same 16 characters, where "hex" would make 8 bytes of them.
  EXPECT_EQ(crypto::DecodeByName("6028405561870946", "ASCII"), "6028405561870946");
  EXPECT_EQ(crypto::DecodeByName("fo", "base32"), std::nullopt);
}

}  // namespace
