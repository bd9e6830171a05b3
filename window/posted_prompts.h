// The window's message boxes for a job that runs on a thread of its own:
// each question goes to the window's thread through the view, and the job
// waits there for the answer, so every box is shown by the thread that owns
// the window.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "window/window_view.h"

namespace window {

class PostedPrompts : public IWindowPrompts {
 public:
  // Made on the window's thread; `view` outlives every call.
  explicit PostedPrompts(IWindowView& view);
  ~PostedPrompts() override;
  PostedPrompts(const PostedPrompts&) = delete;
  PostedPrompts& operator=(const PostedPrompts&) = delete;

  void ShowMessage(const std::string& text) override;
  interfaces::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                             interfaces::MessageButtons buttons) override;
  interfaces::MessageAnswer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;

  // The window goes away: a call waiting for its answer, and every later
  // one, is answered No (or OK) at once, without a box.
  void Abandon();

 private:
  struct Channel;
  // Runs `ask` on the window's thread (here, when this is that thread) and
  // returns its answer, or `unanswered` once abandoned.
  interfaces::MessageAnswer Ask(
      const std::function<interfaces::MessageAnswer(IWindowPrompts&)>& ask,
      interfaces::MessageAnswer unanswered);

  IWindowView& view_;
  std::thread::id windowThread_;
  std::shared_ptr<Channel> channel_;
};

}  // namespace window
