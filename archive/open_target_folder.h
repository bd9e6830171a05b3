// The folder the program extracts into: the extraction's target folder
// (target_folder.h) on the platform's open folder, its temporary files and
// its install step, with no rule of its own but the checks of a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "archive/target_folder.h"
#include "platform/interrupt_cleanup.h"
#include "platform/open_folder.h"

namespace archive {

class OpenTargetFolder final : public ITargetFolder {
 public:
  // `folder` stays open while this is used.
  explicit OpenTargetFolder(platform::OpenFolder& folder);
  // Removes what is still staged.
  ~OpenTargetFolder() override;
  OpenTargetFolder(const OpenTargetFolder&) = delete;
  OpenTargetFolder& operator=(const OpenTargetFolder&) = delete;

  // Refused: a name longer than the folder takes (ENAMETOOLONG), a folder
  // (EISDIR) or anything else but a file or link (EINVAL) in the way, a
  // read-only file (EACCES), a file or link the user may not replace
  // (EPERM, OpenFolder::MayReplace). A link is replaced, never followed.
  std::error_code CheckName(const std::string& name) const override;
  void Reserve(std::size_t count) override;
  std::error_code Stage(std::unique_ptr<IStagedFile>& out) override;
  void DiscardAll() override;
  std::unique_ptr<IInstallStep> BeginInstall(TargetOf targetOf) override;

 private:
  class Step;

  platform::OpenFolder& folder_;
  std::size_t nameMax_;
  // What is kept of each staged file, 16 bytes a slot: the number in its
  // temporary name (in the interrupt's batch) and the file's number on the
  // folder's device, to know it again by when it is placed.
  platform::RemoveBatchOnInterrupt staged_;
  std::vector<std::uint64_t> fileNumbers_;
  std::uint64_t device_ = 0;
};

}  // namespace archive
