// The cipher component over OpenSSL: known answers, padding edges, the bytes
// a password is hashed as, the container's key, and whole files through the
// encrypting stream and the decrypting view, which either finish or leave
// nothing behind.
#include "crypto/cipher_component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base64_vectors.h"
#include "crypt_instances.h"
#include "crypto/aes_file_stream.h"
#include "crypto/crypto_error.h"
#include "crypto/file_copy.h"
#include "platform_skips.h"
#include "test_support.h"

using crypto::CipherComponent;
using crypto::DecryptFileToFile;
using crypto::EncryptFileToFile;
using testing_support::ContainerCrypt;
using testing_support::FailureOf;
using testing_support::HaveProgram;
using testing_support::kContainerIvHex;
using testing_support::ListFolder;
using testing_support::MakeCrypt;
using testing_support::RandomBytes;
using testing_support::RawCrypt;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::Sha256Hex;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr std::size_t kChunk = crypto::kStreamChunkSize;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (auto b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(OpenSslCryptTest, CreatesAnInstance) { EXPECT_NE(crypto::CreateCryptComponent(), nullptr); }

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt. The component pads, so the
// four blocks are followed by one block of padding.
TEST(OpenSslCryptTest, NistAes256CbcVector) {
  const std::string key = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
  const std::string iv = "000102030405060708090a0b0c0d0e0f";
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = FromHex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  TempDir dir;
  WriteFile(dir / "plain", plain);
  auto crypt = RawCrypt(key, iv);
  ASSERT_NO_THROW(EncryptFileToFile(*crypt, dir / "plain", dir / "cipher"));
  const std::string produced = ReadFile(dir / "cipher");
  ASSERT_EQ(produced.size(), 80U);
  EXPECT_EQ(produced.substr(0, 64), cipher);

  ASSERT_NO_THROW(DecryptFileToFile(*crypt, dir / "cipher", dir / "back"));
  EXPECT_EQ(ReadFile(dir / "back"), plain);
}

TEST(OpenSslCryptTest, DigestVectors) {
  struct Case {
    const char* algorithm;
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
  };
  auto crypt = MakeCrypt();
  for (const auto& c : cases) {
    crypt->SetHashAlgorithm(c.algorithm);
    EXPECT_EQ(ToHex(crypt->HashToBytes(c.text)), c.hex) << c.algorithm << " of " << c.text;
    crypt->SetEncodingMode("hex");
    EXPECT_EQ(crypt->HashToText(c.text),
              [&] {
                std::string upper = c.hex;
                for (auto& ch : upper)
                  ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                return upper;
              }())
        << c.algorithm << " of " << c.text;
  }
}

// The password gate's settings: MD5, Base64, Windows-1252.
TEST(OpenSslCryptTest, GateHashToText) {
  auto crypt = MakeCrypt();
  crypt->SetHashAlgorithm("md5");
  crypt->SetEncodingMode("base64");
  crypt->SetCharset("windows-1252");
  EXPECT_EQ(crypt->HashToText("abc"), "kAFQmDzST7DWlj99KOF/cg==");
  EXPECT_EQ(crypt->HashToText(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
  // "ø" is the single byte 0xF8 in Windows-1252 (printf '\xf8' | openssl dgst -md5).
  EXPECT_EQ(crypt->HashToText("ø"), "MXQWNbQdU1CYJB/qA8Hkfw==");
}

TEST(OpenSslCryptTest, Base64Vectors) {
  auto crypt = MakeCrypt();
  for (const auto& [plain, encoded] : crypto_testing::kBase64Vectors) {
    EXPECT_EQ(crypt->EncodeBytes(Bytes(plain), "base64"), encoded) << plain;
  }
  EXPECT_EQ(crypt->EncodeBytes({0x00, 0xab, 0xff}, "hex"), "00ABFF");
  EXPECT_EQ(crypt->EncodeBytes({}, "hex"), "");
}

// Which bytes a text is hashed as: Windows-1252 when every character has a
// byte there, else UTF-8; "utf-8" as charset always takes UTF-8.
TEST(OpenSslCryptTest, PasswordBytes) {
  struct Case {
    const char* text;
    const char* charset;  // nullptr: the default
    std::string bytes;
  };
  const Case cases[] = {
      {"abc", nullptr, "abc"},
      {"ø", nullptr, "\xf8"},  // ø
      {"blå"
       "bær",
       nullptr,
       "bl\xe5"
       "b\xe6r"},                           // blåbær
      {"\xe2\x82\xac", nullptr, "\x80"},    // €, from the 0x80 row
      {"\xce\xa9", nullptr, "\xce\xa9"},    // Greek Omega: UTF-8
      {"ø\xce\xa9", nullptr, "ø\xce\xa9"},  // one outside: all UTF-8
      {"ø", "windows-1252", "\xf8"},
      {"ø", "utf-8", "ø"},
  };
  for (const auto& c : cases) {
    auto crypt = MakeCrypt();
    if (c.charset != nullptr) {
      crypt->SetCharset(c.charset);
    }
    crypt->SetHashAlgorithm("sha256");
    EXPECT_EQ(ToHex(crypt->HashToBytes(c.text)), Sha256Hex(c.bytes)) << c.text;
  }
}

// Sizes around the block and around the chunk: the output matches
// `openssl enc` byte for byte and decrypts back.
TEST(OpenSslCryptTest, PaddingAndChunkEdgesMatchOpenSslEnc) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("openssl")) GTEST_SKIP() << "openssl not installed";
  const std::string key = Sha256Hex("secret");
  const std::size_t sizes[] = {0, 1, 15, 16, 17, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 5};
  TempDir dir;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 7);
    WriteFile(dir / "plain", plain);
    auto crypt = ContainerCrypt("secret");
    ASSERT_NO_THROW(EncryptFileToFile(*crypt, dir / "plain", dir / "ours"));
    const std::string ours = ReadFile(dir / "ours");
    EXPECT_EQ(ours.size(), (size / 16 + 1) * 16);

    const auto peer = RunProcess({"openssl", "enc", "-aes-256-cbc", "-K", key, "-iv",
                                  kContainerIvHex, "-in", dir / "plain", "-out", dir / "theirs"});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    EXPECT_TRUE(ours == ReadFile(dir / "theirs"));

    ASSERT_NO_THROW(DecryptFileToFile(*crypt, dir / "ours", dir / "back"));
    EXPECT_TRUE(ReadFile(dir / "back") == plain);
  }
}

// The container's key is the SHA-256 of the password's bytes (Windows-1252
// when every character has one, else UTF-8) and its vector the fixed one,
// whatever the instance's charset: what `openssl enc` makes under that key
// and vector, byte for byte, and back.
TEST(OpenSslCryptTest, ContainerPasswordMatchesOpenSslEnc) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("openssl")) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* password;
    const char* charset;  // nullptr: the default
    std::string bytes;
  };
  const Case cases[] = {
      {"hemmelig", nullptr, "hemmelig"},
      {"bl\xc3\xa5"
       "b\xc3\xa6r",
       nullptr,
       "bl\xe5"
       "b\xe6r"},                                 // blåbær
      {"bl\xc3\xa5", "utf-8", "bl\xe5"},          // the charset does not count
      {"\xce\xa9mega", nullptr, "\xce\xa9mega"},  // Greek Omega: UTF-8
  };
  TempDir dir;
  const std::string plain = RandomBytes(777, 3);
  WriteFile(dir / "plain", plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    auto crypt = MakeCrypt();
    if (c.charset != nullptr) {
      crypt->SetCharset(c.charset);
    }
    crypt->SetContainerPassword(c.password);
    ASSERT_NO_THROW(EncryptFileToFile(*crypt, dir / "plain", dir / "sealed"));
    const auto peer =
        RunProcess({"openssl", "enc", "-d", "-aes-256-cbc", "-K", Sha256Hex(c.bytes), "-iv",
                    kContainerIvHex, "-in", dir / "sealed", "-out", dir / "back"});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    EXPECT_TRUE(ReadFile(dir / "back") == plain);
    ASSERT_NO_THROW(DecryptFileToFile(*crypt, dir / "sealed", dir / "opened"));
    EXPECT_TRUE(ReadFile(dir / "opened") == plain);
  }
}

// Settings that name nothing the component knows are raised, with the name.
TEST(OpenSslCryptTest, UnknownNamesAreRaised) {
  auto crypt = MakeCrypt();
  EXPECT_EQ(FailureOf([&] { (void)crypt->EncodeBytes({1, 2}, "rot13"); }), "Ukjent koding: rot13");
  crypt->SetHashAlgorithm("sha256");
  crypt->SetEncodingMode("rot13");
  EXPECT_EQ(FailureOf([&] { (void)crypt->HashToText("abc"); }), "Ukjent koding: rot13");
  crypt->SetHashAlgorithm("sha1");
  EXPECT_EQ(FailureOf([&] { (void)crypt->HashToBytes("abc"); }), "Ukjent hash-algoritme: sha1");
}

TEST(OpenSslCryptTest, SameInputSamePasswordSameOutput) {
  TempDir dir;
  WriteFile(dir / "plain", RandomBytes(5000));
  ASSERT_NO_THROW(EncryptFileToFile(*ContainerCrypt("pw"), dir / "plain", dir / "one"));
  ASSERT_NO_THROW(EncryptFileToFile(*ContainerCrypt("pw"), dir / "plain", dir / "two"));
  ASSERT_NO_THROW(EncryptFileToFile(*ContainerCrypt("pW"), dir / "plain", dir / "three"));
  EXPECT_TRUE(ReadFile(dir / "one") == ReadFile(dir / "two"));
  EXPECT_FALSE(ReadFile(dir / "one") == ReadFile(dir / "three"));
}

// A decryption that fails writes nothing: no target, no temporary file, and
// an existing target keeps its bytes.
TEST(OpenSslCryptTest, FailedDecryptionLeavesNothing) {
  TempDir dir;
  const std::string plain = RandomBytes(3 * 16 + 5, 11);
  WriteFile(dir / "plain", plain);
  ASSERT_NO_THROW(EncryptFileToFile(*ContainerCrypt("right"), dir / "plain", dir / "sealed"));
  const std::string sealed = ReadFile(dir / "sealed");
  WriteFile(dir / "cut-inside-block", sealed.substr(0, sealed.size() - 5));
  WriteFile(dir / "cut-whole-block", sealed.substr(0, sealed.size() - 16));
  WriteFile(dir / "empty", "");

  struct Case {
    const char* source;
    const char* password;
  };
  const Case cases[] = {
      {"sealed", "wrong"},
      {"cut-inside-block", "right"},
      {"cut-whole-block", "right"},
      {"empty", "right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<std::string> before = ListFolder(dir.path());
    auto crypt = ContainerCrypt(c.password);
    const std::string failure =
        FailureOf([&] { DecryptFileToFile(*crypt, dir / c.source, dir / "out"); });
    EXPECT_NE(failure.find("Feil passord, eller filen er skadet"), std::string::npos) << failure;
    EXPECT_EQ(ListFolder(dir.path()), before);

    WriteFile(dir / "existing", "keep me");
    EXPECT_NE(FailureOf([&] { DecryptFileToFile(*crypt, dir / c.source, dir / "existing"); }), "");
    EXPECT_EQ(ReadFile(dir / "existing"), "keep me");
  }
}

TEST(OpenSslCryptTest, ErrorTextsNameWhatFailed) {
  TempDir dir;
  WriteFile(dir / "plain", "data");
  auto crypt = ContainerCrypt("pw");

  const auto encrypt = [&](const std::string& source, const std::string& target) {
    return FailureOf([&] { EncryptFileToFile(*crypt, source, target); });
  };

  EXPECT_EQ(encrypt(dir / "missing", dir / "out"), "Finner ikke filen " + (dir / "missing"));
  EXPECT_EQ(encrypt(dir.path(), dir / "out"), "Kan ikke lese filen " + dir.path());
  EXPECT_EQ(encrypt(dir / "plain", dir / "no-such-folder/out"),
            "Mappen finnes ikke: " + (dir / "no-such-folder/"));

  // A folder in the way of the target cannot be replaced by a file.
  ASSERT_EQ(testing_support::MakeFolder(dir / "a-folder", 0755), 0);
  EXPECT_EQ(encrypt(dir / "plain", dir / "a-folder"),
            "Kan ikke skrive filen " + (dir / "a-folder"));

  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a-folder", "plain"}));

  EXPECT_EQ(encrypt(dir / "plain", dir / "out"), "");
}

TEST(OpenSslCryptTest, KeyAndVectorMustFitTheCipher) {
  TempDir dir;
  WriteFile(dir / "plain", "data");
  struct Case {
    const char* key;
    const char* keyEncoding;
    const char* iv;
  };
  const std::string goodKey(64, 'a');
  const Case cases[] = {
      {"abcd", "hex", "0123456789abcdef"},             // key too short
      {"zz", "hex", "0123456789abcdef"},               // not hex
      {goodKey.c_str(), "hex", "0123456789"},          // vector too short
      {goodKey.c_str(), "rot13", "0123456789abcdef"},  // unknown encoding
  };
  for (const auto& c : cases) {
    auto crypt = MakeCrypt();
    crypt->SetKeyFromText(c.key, c.keyEncoding);
    crypt->SetIvFromText(c.iv, "ascii");
    EXPECT_NE(FailureOf([&] { EncryptFileToFile(*crypt, dir / "plain", dir / "out"); }), "")
        << c.key;
  }
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace
