// Pickers that answer as a test tells them and remember how they were asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/path_pickers.h"

namespace testing_support {

class FakePickers : public window::IPathPickers {
 public:
  struct Call {
    std::string title;
    std::string filterPair;  // empty for folders
    std::string start;       // start folder, or the preselected folder
  };

  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterPair,
                                        const std::string& startFolder) override {
    calls.push_back({title, filterPair, startFolder});
    return answer;
  }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& selectedFolder) override {
    calls.push_back({title, "", selectedFolder});
    return answer;
  }

  std::vector<Call> calls;
  std::optional<std::string> answer;  // empty: Cancel
};

}  // namespace testing_support
