// The folders a job makes to put its output in. Unless the job keeps them
// they go again, when empty: on failure when this object goes away, on an
// interrupt through the interrupt cleanup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/interrupt_cleanup.h"

namespace platform {

class MadeFolders {
 public:
  // Makes `folder` and the parents it lacks. Stops quietly at the first one
  // that cannot be made: the job then finds no folder to write into.
  explicit MadeFolders(const std::string& folder);
  ~MadeFolders();
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

  // The job succeeded: the folders stay.
  void Keep();

 private:
  // Outermost first, with their interrupt registrations.
  std::vector<std::pair<std::string, std::unique_ptr<RemoveOnInterrupt>>> made_;
};

}  // namespace platform
