// The window's two commands without the window: the checks each makes, in
// their order, before it hands over to its job. The window reads its fields
// and calls these, so all of it runs and is tested without a display.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "interfaces/prompts.h"
#include "jobs/job_result.h"

namespace jobs {

// What the commands ask of the user besides the jobs' own messages.
class ICommandPrompts : public interfaces::IPrompts {
 public:
  // The age question: question icon, title "Confirm", Yes (the default) and
  // No; closing the box any other way than No counts as Yes.
  virtual interfaces::MessageAnswer Confirm(const std::string& text) = 0;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Seals `file` into a container in `folder` named after the file and the
// local time. Stops with a message at the first failed check; otherwise the
// encrypt job reports its own outcome. The path is one file, even with ";".
void RunEncryptCommand(const std::string& password, const std::string& file,
                       const std::string& folder, ICommandPrompts& prompts,
                       const JobServices& services, const Clock& now);

// Opens `container` into `folder`. Returns true when the decrypt job ran to
// its end, whatever it reported: the window then shows the folder. False
// when a check stopped the command first or the user cancelled the job.
bool RunDecryptCommand(const std::string& password, const std::string& container,
                       const std::string& folder, interfaces::IPrompts& prompts,
                       const JobServices& services);

}  // namespace jobs
