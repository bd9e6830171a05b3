// The extraction's target folder on the platform's folder, files and
// install step.
#include "archive/open_target_folder.h"

#include <utility>

#include "platform/file_handle.h"
#include "platform/install_step.h"
#include "platform/temporary_file.h"

namespace archive {

namespace {

using Kind = platform::OpenFolder::Kind;

class StagedFile final : public IStagedFile {
 public:
  StagedFile(const platform::OpenFolder& folder, platform::TemporaryFile temporary)
      : folder_(folder), temporary_(std::move(temporary)) {}
  ~StagedFile() override { (void)Discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& Name() const override { return temporary_.name; }
  platform::FileId Id() const override { return temporary_.id; }

  std::error_code Write(const unsigned char* data, std::size_t size) override {
    try {
      if (temporary_.file.Write(data, size) != size) {
        return temporary_.file.ShortWriteCause();
      }
    } catch (const platform::EFileError& error) {
      return error.code();
    }
    return {};
  }

  std::error_code Finish(std::optional<std::int64_t> lastWriteSeconds) override {
    if (lastWriteSeconds) {
      temporary_.file.SetLastWriteSeconds(*lastWriteSeconds);
    }
    std::error_code closed;
    try {
      temporary_.file.Close();
    } catch (const platform::EFileError& error) {
      closed = error.code();
    }
    // Nothing of the file is held once it is closed: an extraction may
    // stage a great many.
    temporary_.file = platform::File();
    return closed;
  }

  std::error_code Discard() override {
    temporary_.file = platform::File();
    if (temporary_.name.empty()) {
      return {};
    }
    const std::error_code error = folder_.Remove(temporary_.name);
    // Off the interrupt's list only once it is gone.
    Keep();
    return error;
  }

  void Keep() override {
    temporary_.name.clear();
    temporary_.onInterrupt.reset();
  }

 private:
  const platform::OpenFolder& folder_;
  platform::TemporaryFile temporary_;
};

class InstallStep final : public IInstallStep {
 public:
  explicit InstallStep(platform::OpenFolder& folder) : step_(folder) {}

  std::error_code Place(const IStagedFile& file, const std::string& target,
                        bool readOnly) override {
    return step_.Place({file.Name(), file.Id(), readOnly, false}, target);
  }
  void Commit() override { step_.Commit(); }
  void Undo() override { step_.Undo(); }

 private:
  platform::InstallStep step_;
};

}  // namespace

OpenTargetFolder::OpenTargetFolder(platform::OpenFolder& folder)
    : folder_(folder), nameMax_(folder.NameMax()) {}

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
  if (const std::error_code error = platform::CreateTemporaryFile(folder_, temporary)) {
    return error;
  }
  out = std::make_unique<StagedFile>(folder_, std::move(temporary));
  return {};
}

std::unique_ptr<IInstallStep> OpenTargetFolder::BeginInstall() {
  return std::make_unique<InstallStep>(folder_);
}

}  // namespace archive
