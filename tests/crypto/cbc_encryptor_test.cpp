// The container's cipher without its files: the encryptor's bytes against
// what `openssl enc` makes, whatever pieces the bytes come in, and the
// padding check that refuses a wrong password whose last byte looks like
// padding. These run with the build's own cipher library, CNG included.
#include "crypto/cbc_encryptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/cbc_padding.h"
#include "crypto/cipher_library.h"
#include "crypto/encodings.h"
#include "platform/ascii_case.h"

namespace {

using crypto::CipherLibrary;
using crypto::kAesBlockSize;

// The container's fixed vector.
constexpr const char* kContainerIv = "6028405561870946";

class StringSink final : public interfaces::IArchiveSink {
 public:
  void Write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

// Memory lent to the cipher in pieces of at most `room` bytes (a multiple
// of the block), kept in order.
class StringRoom final : public crypto::ICipherRoom {
 public:
  explicit StringRoom(std::size_t room) : room_(room), memory_(room) {}
  unsigned char* Room(std::size_t& size) override {
    size = std::min(size, room_);
    return memory_.data();
  }
  void Filled(std::size_t size) override {
    bytes.append(reinterpret_cast<const char*>(memory_.data()), size);
  }
  std::string bytes;

 private:
  std::size_t room_;
  std::vector<unsigned char> memory_;
};

// Bytes that repeat only every 251, so no two blocks are alike.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + 7) % 251);
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  return crypto::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

class CbcEncryptorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(library_, nullptr); }

  std::string Key(const std::string& passwordBytes) const {
    return library_->Hash(CipherLibrary::Digest::Sha256, passwordBytes);
  }

  // The container of `plain` under the key, handed over in pieces of the
  // sizes given (repeated), then the rest; into a sink, or with `room`,
  // into memory lent in pieces of that many bytes.
  std::string Seal(const std::string& key, const std::string& plain,
                   const std::vector<std::size_t>& pieces, std::size_t room = 0) const {
    crypto::CbcEncryptor encryptor(library_->MakeAesCbc(key), kContainerIv);
    StringSink sink;
    StringRoom lent(room);
    auto update = [&](const char* data, std::size_t size) {
      if (room == 0) {
        encryptor.Update(data, size, sink);
      } else {
        encryptor.Update(data, size, lent);
      }
    };
    std::size_t at = 0;
    for (std::size_t i = 0; !pieces.empty() && at < plain.size(); ++i) {
      const std::size_t piece = std::min(pieces[i % pieces.size()], plain.size() - at);
      update(plain.data() + at, piece);
      at += piece;
    }
    update(plain.data() + at, plain.size() - at);
    if (room == 0) {
      encryptor.Finish(sink);
      return sink.bytes;
    }
    encryptor.Finish(lent);
    return lent.bytes;
  }

  std::unique_ptr<CipherLibrary> library_ = CipherLibrary::Open();
};

// The same bytes as `openssl enc -aes-256-cbc -K <SHA-256 of the password>
// -iv 36303238343035353631383730393436` makes of Pattern(size) (given by
// their SHA-256), whatever the library and the pieces.
TEST_F(CbcEncryptorTest, SameBytesAsOpenSslEnc) {
  struct Case {
    std::string passwordBytes;
    std::size_t size;
    const char* sha256;
  };
  const std::size_t mib = std::size_t{1} << 20;
  const Case cases[] = {
      {"hemmelig", 0, "44d6b9707bf7fb2f7764ca36008eafe0fd3d0f5bf02b291c1d56c56e9316f42d"},
      {"hemmelig", 1, "ba21f2bd18d5092ac986af6a3547b1a6354d06058a3ff97aefb44df9ebb67d25"},
      {"hemmelig", 15, "2035daceb54b6fc92e1db161cb47ac67e2257dbe9bf651a428f1131752822c9e"},
      {"hemmelig", 16, "efbd9a2cb697b511169035a6cc8f450d1e5eec63d9449e75f5e3275315e42132"},
      {"hemmelig", 17, "c7a6ebedce642869354341bac9214a5554a6717dade6153a5a12fed026498a29"},
      {"hemmelig", 4095, "0581ae00218d2439b3ab91562a1fe8f898a7dfe8bc7cb49bcf72f03ba547a744"},
      {"hemmelig", 65539, "2d13dea4d4965f949231f7d3bcd362b743790415d28339ea354db8a67014c77f"},
      {"hemmelig", mib - 1, "ebeeec99166f72e791b207751fea1018ee9e3a18ba43341a54ff7621f91e4659"},
      {"hemmelig", mib, "3bf643ca7db7321d1957573c4771b065aed8c829b9f4eced51846c1cd1af2551"},
      // "blåbær" as its Windows-1252 bytes, "Ωmega" as UTF-8.
      {"bl\xe5"
       "b\xe6r",
       17, "fc98cc5dd9172a0e3968a34534a474a607ef9ad8de7e62e16d1b0cce97b1b61d"},
      {"bl\xe5"
       "b\xe6r",
       mib, "eab143433b210129c1b2e6011d1def07851ade68087105303012cc853ace34b7"},
      {"\xce\xa9mega", 17, "68a32e1b77c08a7096dd83eaa755b40ca1eccdaa02e81c680ae4b5eb1055ffca"},
      {"\xce\xa9mega", mib, "6dd021af8c5370d5f52813b45e93fd58a1911ecb6d9e66bb84344198e23a26d1"},
  };
  // All at once; in pieces that never meet a block edge; in single bytes
  // (the small sizes only). Into a sink, and into memory lent one block at
  // a time, three blocks at a time, or 64 KiB at a time.
  const std::vector<std::vector<std::size_t>> ways = {{}, {1, 7, 4099, 33}, {1}};
  const std::size_t rooms[] = {0, kAesBlockSize, 3 * kAesBlockSize, 65536};
  for (const auto& c : cases) {
    const std::string plain = Pattern(c.size);
    for (const auto& pieces : ways) {
      if (pieces == std::vector<std::size_t>{1} && c.size > 65539) {
        continue;
      }
      for (const std::size_t room : rooms) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " bytes in " << pieces.size() << " sizes, room " << room);
        const std::string sealed = Seal(Key(c.passwordBytes), plain, pieces, room);
        EXPECT_EQ(sealed.size(), (c.size / kAesBlockSize + 1) * kAesBlockSize);
        EXPECT_EQ(platform::LowerAscii(Hex(library_->Hash(CipherLibrary::Digest::Sha256, sealed))),
                  c.sha256);
      }
    }
  }
}

// NIST SP 800-38A, F.2.5: four whole blocks, then one block of padding.
TEST_F(CbcEncryptorTest, NistVectorThenAWholeBlockOfPadding) {
  const std::string key =
      crypto::FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4").value();
  const std::string iv = crypto::FromHex("000102030405060708090a0b0c0d0e0f").value();
  const std::string plain = crypto::FromHex(
                                "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710")
                                .value();
  crypto::CbcEncryptor encryptor(library_->MakeAesCbc(key), iv);
  StringSink sink;
  encryptor.Update(plain.data(), plain.size(), sink);
  encryptor.Finish(sink);
  ASSERT_EQ(sink.bytes.size(), 80U);
  EXPECT_EQ(Hex(sink.bytes.substr(0, 64)),
            "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
            "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B");

  // The padding block deciphers to sixteen bytes of 16.
  auto aes = library_->MakeAesCbc(key);
  unsigned char last[kAesBlockSize];
  aes->Decrypt(reinterpret_cast<const unsigned char*>(sink.bytes.data()) + 48,
               reinterpret_cast<const unsigned char*>(sink.bytes.data()) + 64, last, kAesBlockSize);
  EXPECT_EQ(crypto::PaddingLength(last), 16U);
}

// The last block of a container under a wrong password is noise; under
// "feil5" its last byte is 12, as padding would be, but the eleven before
// it are not: the check refuses it. A library's own padding removal that
// looks only at the last byte would take it.
TEST_F(CbcEncryptorTest, WrongPasswordWhoseLastByteLooksLikePaddingIsRefused) {
  const std::string plain = Pattern(777);
  const std::string sealed = Seal(Key("hemmelig"), plain, {});
  ASSERT_EQ(sealed.size(), 784U);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const unsigned char* chain = bytes + sealed.size() - 2 * kAesBlockSize;
  const unsigned char* lastBlock = bytes + sealed.size() - kAesBlockSize;

  unsigned char last[kAesBlockSize];
  library_->MakeAesCbc(Key("feil5"))->Decrypt(chain, lastBlock, last, kAesBlockSize);
  EXPECT_EQ(last[kAesBlockSize - 1], 12);
  EXPECT_EQ(crypto::PaddingLength(last), 0U);

  library_->MakeAesCbc(Key("hemmelig"))->Decrypt(chain, lastBlock, last, kAesBlockSize);
  EXPECT_EQ(crypto::PaddingLength(last), 7U);  // 777 = 48 blocks and 9 bytes
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), 9), plain.substr(768));
}

TEST(CbcPaddingTest, EveryPaddingByteCounts) {
  struct Case {
    std::string block;
    unsigned length;
  };
  const std::string data = "0123456789abcdef";
  const Case cases[] = {
      {data.substr(0, 15) + "\x01", 1},
      {data.substr(0, 9) + std::string(7, '\x07'), 7},
      {std::string(16, '\x10'), 16},
      {data.substr(0, 15) + std::string(1, '\0'), 0},             // zero is no padding
      {data.substr(0, 15) + "\x11", 0},                           // longer than a block
      {data.substr(0, 10) + "\x05" + std::string(5, '\x06'), 0},  // one byte short
      {data.substr(0, 12) + "\x04\x04\x03\x04", 0},               // a wrong byte inside
  };
  for (const auto& c : cases) {
    unsigned char block[kAesBlockSize];
    std::memcpy(block, c.block.data(), kAesBlockSize);
    EXPECT_EQ(crypto::PaddingLength(block), c.length) << Hex(c.block);
  }
}

}  // namespace
