// Devices that fail on purpose, for tests of what the archive code and the
// jobs do when the disk fills up or the medium cannot be read: a sink that
// takes so many bytes and then refuses, and a source with a stretch that
// cannot be read. Both fail as the platform's files do, with
// platform::EFileError and an error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "interfaces/archive_sink.h"
#include "interfaces/byte_source.h"

namespace testing_support {

// Passes the first `limit` bytes on to `inner`; the write that would go past
// them hands on the part that fits, as a file on a full disk takes what
// fits, and then raises platform::EFileError with `errorNumber` (ENOSPC: the
// disk is full; EIO: the medium failed). So does every write after it.
class FailAfterSink final : public interfaces::IArchiveSink {
 public:
  FailAfterSink(interfaces::IArchiveSink& inner, std::uint64_t limit, int errorNumber);
  void Write(const void* data, std::size_t size) override;

  // Bytes handed on to `inner`.
  std::uint64_t Taken() const { return taken_; }
  bool Failed() const { return failed_; }

 private:
  interfaces::IArchiveSink& inner_;
  std::uint64_t limit_;
  int errorNumber_;
  std::uint64_t taken_ = 0;
  bool failed_ = false;
};

// Reads from `inner`, except that any read touching the bytes [from, to)
// raises platform::EFileError with `errorNumber` (EIO: a bad stretch of
// the medium), every time it is asked.
class UnreadableStretchSource final : public interfaces::IByteSource {
 public:
  UnreadableStretchSource(interfaces::IByteSource& inner, std::uint64_t from, std::uint64_t to,
                          int errorNumber);
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

  // Whether a read ever touched the stretch.
  bool Touched() const { return touched_; }

 private:
  interfaces::IByteSource& inner_;
  std::uint64_t from_;
  std::uint64_t to_;
  int errorNumber_;
  bool touched_ = false;
};

// Keeps what it is given.
class MemorySink final : public interfaces::IArchiveSink {
 public:
  void Write(const void* data, std::size_t size) override;
  std::string bytes;
};

// Gives the bytes of a string.
class MemorySource final : public interfaces::IByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  std::string bytes_;
};

}  // namespace testing_support
