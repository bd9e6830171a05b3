// The hand-off of ciphertext to the writing thread: every byte through the
// sink once and in order, on the caller's thread while it fits in one
// buffer, and a failure of the sink raised to the cipher's side with
// nothing after it written.
#include "crypto/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using crypto::WriteBehind;

// Bytes that repeat only every 251, so a piece out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + 7) % 251);
  }
  return bytes;
}

// Hands `bytes` over as the cipher does: asks for room for pieces of
// `piece` bytes, fills what it gets.
void Fill(WriteBehind& writer, const std::string& bytes, std::size_t piece) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t room = std::min(piece, bytes.size() - at);
    unsigned char* into = writer.Room(room);
    ASSERT_GT(room, 0U);
    std::memcpy(into, bytes.data() + at, room);
    writer.Filled(room);
    at += room;
  }
}

TEST(WriteBehindTest, EveryByteGoesThroughOnceAndInOrder) {
  struct Case {
    std::size_t size;
    std::size_t piece;
    bool ownThread;  // the sink runs on a thread of its own
  };
  const std::size_t buffer = WriteBehind::kBufferSize;
  const Case cases[] = {
      {16, 16, false},
      {buffer, 4096, false},  // one full buffer waits for the next bytes or the flush
      {buffer + 16, 65536, true},
      {(WriteBehind::kBuffers + 3) * buffer + 48, 65536 + 16, true},
      {3 * buffer, 3 * buffer, true},  // room never passes the buffer's end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in pieces of " << c.piece);
    const std::string bytes = Pattern(c.size);
    std::string written;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    const WriteBehind::Sink sink = [&](const unsigned char* data, std::size_t size) {
      EXPECT_LE(size, buffer);
      written.append(reinterpret_cast<const char*>(data), size);
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };
    WriteBehind writer(sink);
    Fill(writer, bytes, c.piece);
    writer.Flush();
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(elsewhere, c.ownThread);
    // After a flush the writer takes more, after what went before.
    Fill(writer, "0123456789abcdef", 16);
    writer.Flush();
    EXPECT_EQ(written, bytes + "0123456789abcdef");
  }
}

TEST(WriteBehindTest, FailureOfTheSinkReachesTheCipherAndStopsTheWriting) {
  const std::size_t buffer = WriteBehind::kBufferSize;
  std::size_t calls = 0;
  std::string written;
  const WriteBehind::Sink sink = [&](const unsigned char* data, std::size_t size) {
    if (++calls == 2) {
      throw std::runtime_error("disk full");
    }
    written.append(reinterpret_cast<const char*>(data), size);
  };
  WriteBehind writer(sink);
  const std::string bytes = Pattern((WriteBehind::kBuffers + 4) * buffer);
  try {
    Fill(writer, bytes, 65536);
    writer.Flush();
    FAIL() << "the failure was not raised";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "disk full");
  }
  EXPECT_EQ(calls, 2U);
  EXPECT_EQ(written, bytes.substr(0, buffer));
  // It stays failed.
  EXPECT_THROW(writer.Flush(), std::runtime_error);
}

}  // namespace
