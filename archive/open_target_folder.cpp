// The extraction's target folder on the platform's folder, files and
// install step.
#include "archive/open_target_folder.h"

#include <utility>

#include "platform/file_handle.h"
#include "platform/install_step.h"
#include "platform/random_number.h"
#include "platform/temporary_file.h"

namespace archive {

namespace {

using Kind = platform::OpenFolder::Kind;

class StagedFile final : public IStagedFile {
 public:
  explicit StagedFile(platform::File file) : file_(std::move(file)) {}

  std::error_code Write(const unsigned char* data, std::size_t size) override {
    try {
      if (file_.Write(data, size) != size) {
        return file_.ShortWriteCause();
      }
    } catch (const platform::EFileError& error) {
      return error.code();
    }
    return {};
  }

  std::error_code Finish(std::optional<std::int64_t> lastWriteSeconds) override {
    if (lastWriteSeconds) {
      file_.SetLastWriteSeconds(*lastWriteSeconds);
    }
    std::error_code closed;
    try {
      file_.Close();
    } catch (const platform::EFileError& error) {
      closed = error.code();
    }
    // Nothing of the file is held once it is closed: an extraction may
    // stage a great many.
    file_ = platform::File();
    return closed;
  }

 private:
  platform::File file_;
};

}  // namespace

// The platform's step, told the names of each slot again when it needs them
// instead of keeping them.
class OpenTargetFolder::Step final : public IInstallStep {
 public:
  Step(OpenTargetFolder& owner, TargetOf targetOf)
      : owner_(owner),
        targetOf_(std::move(targetOf)),
        step_(owner.folder_, [this](std::size_t placed, std::string& from, std::string& to) {
          from = platform::TemporaryFileName(owner_.staged_[placed]);
          to = targetOf_(placed);
        }) {}

  std::error_code Place(std::size_t slot, const std::string& target, bool readOnly) override {
    if (slot != placed_ || slot >= owner_.fileNumbers_.size()) {
      return std::make_error_code(std::errc::invalid_argument);
    }
    const platform::InstallStep::Staged staged{platform::TemporaryFileName(owner_.staged_[slot]),
                                               {owner_.device_, owner_.fileNumbers_[slot]},
                                               readOnly,
                                               false};
    const std::error_code error = step_.Place(staged, target);
    if (!error) {
      ++placed_;
    }
    return error;
  }

  void Commit() override {
    step_.Commit();
    for (std::size_t slot = placed_; slot < owner_.fileNumbers_.size(); ++slot) {
      (void)owner_.folder_.Remove(platform::TemporaryFileName(owner_.staged_[slot]));
    }
    // Every file placed is in place for good: nothing to remove any more.
    owner_.staged_.Clear();
    owner_.fileNumbers_.clear();
    owner_.fileNumbers_.shrink_to_fit();
    placed_ = 0;
  }

  void Undo() override {
    step_.Undo();
    placed_ = 0;
  }

 private:
  OpenTargetFolder& owner_;
  TargetOf targetOf_;
  std::size_t placed_ = 0;
  platform::InstallStep step_;
};

OpenTargetFolder::OpenTargetFolder(platform::OpenFolder& folder)
    : folder_(folder), nameMax_(folder.NameMax()), staged_(folder) {}

OpenTargetFolder::~OpenTargetFolder() { DiscardAll(); }

void OpenTargetFolder::Reserve(std::size_t count) {
  staged_.Reserve(count);
  fileNumbers_.reserve(count);
}

void OpenTargetFolder::DiscardAll() {
  // Newest first, as an interrupt would; each leaves the interrupt's list
  // only with the rest, once it is gone.
  for (std::size_t slot = fileNumbers_.size(); slot-- > 0;) {
    (void)folder_.Remove(platform::TemporaryFileName(staged_[slot]));
  }
  staged_.Clear();
  fileNumbers_.clear();
  fileNumbers_.shrink_to_fit();
}

std::error_code OpenTargetFolder::CheckName(const std::string& name) const {
  if (platform::OpenFolder::NameLength(name) > nameMax_) {
    return std::make_error_code(std::errc::filename_too_long);
  }
  const Kind kind = folder_.KindOf(name);
  if (kind == Kind::Folder) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  if (kind == Kind::Other) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (kind == Kind::File && folder_.IsReadOnlyFile(name)) {
    return std::make_error_code(std::errc::permission_denied);
  }
  if (kind != Kind::Missing && !folder_.MayReplace(name)) {
    return std::make_error_code(std::errc::operation_not_permitted);
  }
  return {};
}

std::error_code OpenTargetFolder::Stage(std::unique_ptr<IStagedFile>& out) {
  platform::TemporaryFile temporary;
  if (const std::error_code error = platform::CreateTemporaryFile(folder_, staged_, temporary)) {
    return error;
  }
  // A file made in the folder is on the folder's device, so the device is
  // kept once; should one ever not be, it is not staged.
  if (fileNumbers_.empty()) {
    device_ = temporary.id.device;
  } else if (temporary.id.device != device_) {
    temporary.file = platform::File();
    (void)folder_.Remove(temporary.name);
    staged_.DropLast();
    return std::make_error_code(std::errc::cross_device_link);
  }
  fileNumbers_.push_back(temporary.id.number);
  out = std::make_unique<StagedFile>(std::move(temporary.file));
  return {};
}

std::unique_ptr<IInstallStep> OpenTargetFolder::BeginInstall(TargetOf targetOf) {
  return std::make_unique<Step>(*this, std::move(targetOf));
}

}  // namespace archive
