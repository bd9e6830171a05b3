// The entries' CRC-32 (ISA-L's where the build has it) is zlib's crc32 to
// the bit: for every length, every start in memory, and when it is carried
// on from piece to piece.

#include "archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "test_support.h"

namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

const unsigned char* Bytes(const std::string& data) {
  return reinterpret_cast<const unsigned char*>(data.data());
}

// Every length up to a few folding strides, from every alignment: the short
// runs and odd tails are where a folding CRC takes its other paths.
TEST(Crc32, EqualsZlibForEveryShortLengthAndStart) {
  const std::string data = testing_support::RandomBytes(4096 + 64, 7);
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t size = 0; size <= 1100; ++size) {
      ASSERT_EQ(archive::Crc32(0, Bytes(data) + start, size), ZlibCrc(0, Bytes(data) + start, size))
          << "start " << start << ", size " << size;
    }
  }
  EXPECT_EQ(archive::Crc32(0, nullptr, 0), 0u);
  EXPECT_EQ(archive::Crc32(0x12345678U, nullptr, 0), 0x12345678U);
}

// Known values, so that both functions cannot be wrong the same way.
TEST(Crc32, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(archive::Crc32(0, Bytes(check), check.size()), 0xCBF43926U);
  const std::string zeros(32, '\0');
  EXPECT_EQ(archive::Crc32(0, Bytes(zeros), zeros.size()), 0x190A55ADU);
}

// Random lengths, long ones among them, cut into random pieces with the CRC
// carried from one to the next, give zlib's CRC of the whole.
TEST(Crc32, EqualsZlibOnRandomLengthsCarriedAcrossPieces) {
  const std::string data = testing_support::RandomBytes(std::size_t{3} << 20, 11);
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    const std::size_t size =
        round % 4 == 0 ? random() % data.size() : random() % (std::size_t{1} << (round % 20));
    const std::size_t start = random() % (data.size() - size + 1);
    const unsigned char* at = Bytes(data) + start;
    std::uint32_t carried = 0;
    for (std::size_t done = 0; done < size;) {
      const std::size_t piece = std::min<std::size_t>(size - done, random() % 70000);
      carried = archive::Crc32(carried, at + done, piece);
      done += piece;
    }
    const std::uint32_t whole = ZlibCrc(0, at, size);
    ASSERT_EQ(archive::Crc32(0, at, size), whole) << "start " << start << ", size " << size;
    ASSERT_EQ(carried, whole) << "start " << start << ", size " << size;
  }
}

}  // namespace
