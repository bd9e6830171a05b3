// Devices that fail on purpose.
#include "fault_devices.h"

#include <algorithm>
#include <cstring>

#include "platform/file_handle.h"

namespace testing_support {

// Keeps only a reference to `inner`, so the wrapped sink must outlive this one.
FailAfterSink::FailAfterSink(interfaces::IArchiveSink& inner, std::uint64_t limit, int errorNumber)
    : inner_(inner), limit_(limit), errorNumber_(errorNumber) {}

void FailAfterSink::Write(const void* data, std::size_t size) {
  // `taken_` grows by at most `room`, so the subtraction cannot wrap. With a limit of 10 and 8
  // bytes taken, a write of 5 hands on 2, brings `taken_` to 10 and throws.
  const std::uint64_t room = failed_ ? 0 : limit_ - taken_;
  if (size <= room) {
    inner_.Write(data, size);
    taken_ += size;
    return;
  }
  if (room > 0) {
    inner_.Write(data, static_cast<std::size_t>(room));
    taken_ += room;
  }
  failed_ = true;
  throw platform::EFileError(errorNumber_, "Cannot write past byte " + std::to_string(limit_));
}

UnreadableStretchSource::UnreadableStretchSource(interfaces::IByteSource& inner, std::uint64_t from,
                                                 std::uint64_t to, int errorNumber)
    : inner_(inner), from_(from), to_(to), errorNumber_(errorNumber) {}

std::size_t UnreadableStretchSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // The end is clipped to the source's size, so only bytes that exist count as touched. With the
  // stretch [100, 200), a read of 10 bytes at 90 ends at 100 and passes, while one of 11 bytes
  // throws. An empty stretch at 0 never matches, since no offset is below 0.
  const std::uint64_t end = std::min<std::uint64_t>(offset + size, inner_.Size());
  if (offset < to_ && end > from_) {
    touched_ = true;
    throw platform::EFileError(errorNumber_, "Cannot read at byte " + std::to_string(offset));
  }
  return inner_.ReadAt(offset, buffer, size);
}

namespace {

using Operation = FolderFault::Operation;

class FailingStagedFile final : public archive::IStagedFile {
 public:
  FailingStagedFile(FailingFolder& folder, std::unique_ptr<archive::IStagedFile> inner)
      : folder_(folder), inner_(std::move(inner)) {}

  std::error_code Write(const unsigned char* data, std::size_t size) override {
    // The folder decides the split under its lock, but the inner write runs after that lock is
    // released. An error from the inner file takes precedence over the planned one.
    const auto [through, error] = folder_.Writes(size);
    if (through > 0) {
      if (const std::error_code failed = inner_->Write(data, through)) {
        return failed;
      }
    }
    return error;
  }

  std::error_code Finish(std::optional<std::int64_t> lastWriteSeconds) override {
    // The inner file is finished before the fault is consulted, so it is closed even when a
    // failure is reported. Without a fault its own result is returned.
    const std::error_code closed = inner_->Finish(lastWriteSeconds);
    return folder_.Fails(Operation::Finish).value_or(closed);
  }

 private:
  FailingFolder& folder_;
  std::unique_ptr<archive::IStagedFile> inner_;
};

class FailingInstallStep final : public archive::IInstallStep {
 public:
  FailingInstallStep(const FailingFolder& folder, std::unique_ptr<archive::IInstallStep> inner)
      : folder_(folder), inner_(std::move(inner)) {}

  std::error_code Place(std::size_t slot, const std::string& target, bool readOnly) override {
    // Asked before the inner step, so a failing call moves nothing.
    if (const auto error = folder_.Fails(Operation::Place)) {
      return *error;
    }
    return inner_->Place(slot, target, readOnly);
  }
  void Commit() override { inner_->Commit(); }
  void Undo() override { inner_->Undo(); }

 private:
  const FailingFolder& folder_;
  std::unique_ptr<archive::IInstallStep> inner_;
};

}  // namespace

std::optional<std::error_code> FailingFolder::Fails(Operation operation) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The order of the tests matters: `calls_` advances only for the operation that is to fail. With
  // `call` 2, the calls seeing 0 and 1 pass, the third fails, and later ones pass because the
  // count has moved on. Writes are counted by bytes instead, in Writes().
  if (operation != fault_.at || fault_.at == Operation::Write || calls_++ != fault_.call) {
    return std::nullopt;
  }
  failed_ = true;
  return std::error_code(fault_.errorNumber, std::generic_category());
}

std::pair<std::size_t, std::error_code> FailingFolder::Writes(std::size_t size) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fault_.at != Operation::Write) {
    return {size, {}};
  }
  // `written_` is shared by all staged files of the folder. With `byte` 100 and 90 written, a
  // write of 20 gets 10 through plus the error, and the next non-empty write gets 0.
  const std::uint64_t room = written_ < fault_.byte ? fault_.byte - written_ : 0;
  if (size <= room) {
    written_ += size;
    return {size, {}};
  }
  written_ += room;
  failed_ = true;
  return {static_cast<std::size_t>(room),
          std::error_code(fault_.errorNumber, std::generic_category())};
}

bool FailingFolder::Failed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

std::error_code FailingFolder::CheckName(const std::string& name) const {
  if (const auto error = Fails(Operation::CheckName)) {
    return *error;
  }
  return inner_.CheckName(name);
}

std::error_code FailingFolder::Stage(std::unique_ptr<archive::IStagedFile>& out) {
  if (const auto error = Fails(Operation::Stage)) {
    return *error;
  }
  // `out` is assigned only on success. The wrapper refers back to this folder, which must
  // therefore outlive the staged file.
  std::unique_ptr<archive::IStagedFile> staged;
  if (const std::error_code error = inner_.Stage(staged)) {
    return error;
  }
  out = std::make_unique<FailingStagedFile>(*this, std::move(staged));
  return {};
}

void FailingFolder::Reserve(std::size_t count) { inner_.Reserve(count); }

void FailingFolder::DiscardAll() { inner_.DiscardAll(); }

std::unique_ptr<archive::IInstallStep> FailingFolder::BeginInstall(TargetOf targetOf) {
  return std::make_unique<FailingInstallStep>(*this, inner_.BeginInstall(std::move(targetOf)));
}

void MemorySink::Write(const void* data, std::size_t size) {
  bytes.append(static_cast<const char*>(data), size);
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // Returning here also keeps the subtraction below from wrapping. For 10 bytes, a read of 8 at
  // offset 7 returns 3.
  if (offset >= bytes_.size()) {
    return 0;
  }
  const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

}  // namespace testing_support
