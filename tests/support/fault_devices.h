// Devices that fail on purpose, for tests of what the archive code and the
// jobs do when the disk fills up or the medium cannot be read: a sink that
// takes so many bytes and then refuses, and a source with a stretch that
// cannot be read, both failing as the platform's files do, with
// platform::EFileError and an error number; and a folder to extract into
// that fails at a chosen operation, as a real one would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "archive/target_folder.h"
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

// Where a FailingFolder fails, and with which error number.
struct FolderFault {
  enum class Operation {
    None,
    CheckName,  // a target's check: the target is refused
    Stage,      // making a staged file: nothing is made
    Write,      // a write into a staged file: the part before `byte` is written
    Finish,     // closing a staged file: it is closed, and the close says it failed
    Place,      // putting a staged file in place: nothing is moved
  };
  Operation at = Operation::None;
  // Write: the first byte that cannot be written, counted over every write
  // into the folder's staged files; the write that reaches it hands on the
  // part before it, as a file on a full disk takes what fits, and every
  // later write fails.
  std::uint64_t byte = 0;
  // Any other operation: which of its calls fails, 0 the first; the calls
  // after it go through.
  std::uint64_t call = 0;
  int errorNumber = 0;
};

// Hands every operation on to `inner`, except the one `fault` names, which
// fails with its error as the folder itself would have failed it. Safe to
// use from several threads, as an extraction does.
class FailingFolder final : public archive::ITargetFolder {
 public:
  FailingFolder(archive::ITargetFolder& inner, FolderFault fault) : inner_(inner), fault_(fault) {}

  std::error_code CheckName(const std::string& name) const override;
  void Reserve(std::size_t count) override;
  std::error_code Stage(std::unique_ptr<archive::IStagedFile>& out) override;
  void DiscardAll() override;
  std::unique_ptr<archive::IInstallStep> BeginInstall(TargetOf targetOf) override;

  // Whether the fault was met.
  bool Failed() const;

  // For the folder's own files and step: the error when this call of
  // `operation` is the one to fail; counts it.
  std::optional<std::error_code> Fails(FolderFault::Operation operation) const;
  // For a write of `size` bytes: how many of them go through, and the error
  // when not all do.
  std::pair<std::size_t, std::error_code> Writes(std::size_t size);

 private:
  archive::ITargetFolder& inner_;
  FolderFault fault_;
  mutable std::mutex mutex_;
  mutable std::uint64_t calls_ = 0;  // of the operation that fails
  std::uint64_t written_ = 0;
  mutable bool failed_ = false;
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
