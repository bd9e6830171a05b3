// Folders made for a job's output, removed again unless kept.
#include "platform/made_folders.h"

#include <utility>

#include "platform/file_system.h"

namespace platform {

// Walks up from the wanted folder to the nearest ancestor that exists, creates the missing ones
// downward, and on destruction removes, innermost first, those Keep() has not released.
MadeFolders::MadeFolders(const std::string& folder) {
  std::vector<std::string> missing;  // deepest first
  for (std::string at = WithoutTrailingSeparator(folder); !at.empty() && !PathExists(at);) {
    missing.push_back(at);
    const std::string parent = WithoutTrailingSeparator(FolderPart(at));
    if (parent == at) {
      break;
    }
    at = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto registration = RemoveOnInterrupt::MakeFolder(*it);
    if (!registration) {
      break;
    }
    made_.emplace_back(*it, std::move(registration));
  }
}

MadeFolders::~MadeFolders() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    // The registrations in made_ outlive this loop, so an interrupt during it still covers the
    // folders left.
    RemoveEmptyFolder(it->first);
  }
}

void MadeFolders::Keep() { made_.clear(); }

}  // namespace platform
