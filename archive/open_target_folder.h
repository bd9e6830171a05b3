// The folder the program extracts into: the extraction's target folder
// (target_folder.h) on the platform's open folder, its temporary files and
// its install step, with no rule of its own but the checks of a target.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

#include "archive/target_folder.h"
#include "platform/open_folder.h"

namespace archive {

class OpenTargetFolder final : public ITargetFolder {
 public:
  // `folder` stays open while this is used.
  explicit OpenTargetFolder(platform::OpenFolder& folder);

  // Refused: a name longer than the folder takes (ENAMETOOLONG), a folder
  // (EISDIR) or anything else but a file or link (EINVAL) in the way, a
  // read-only file (EACCES), a file or link the user may not replace
  // (EPERM, OpenFolder::MayReplace). A link is replaced, never followed.
  std::error_code CheckName(const std::string& name) const override;
  std::error_code Stage(std::unique_ptr<IStagedFile>& out) override;
  std::unique_ptr<IInstallStep> BeginInstall() override;

 private:
  platform::OpenFolder& folder_;
  std::size_t nameMax_;
};

}  // namespace archive
