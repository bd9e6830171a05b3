// Message boxes asked from a job's thread and shown on the window's.
#include "window/posted_prompts.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace window {

// What the window's thread and the asking thread share; it outlives the
// prompts while a posted question is still queued.
struct PostedPrompts::Channel {
  // Guards `abandoned` and also the fields of each Question sent over this channel.
  std::mutex mutex;
  // Shared by all waiting calls, hence notify_all: each one wakes and checks its own question.
  std::condition_variable answered;
  bool abandoned = false;
};

namespace {

// One question on its way: the answer, or the failure of the box.
struct Question {
  // Set together with the answer and the failure under the channel's mutex, so whoever sees it
  // true can read both.
  bool done = false;
  interfaces::MessageAnswer answer = interfaces::MessageAnswer::Ok;
  std::exception_ptr failure;
};

}  // namespace

PostedPrompts::PostedPrompts(IWindowView& view)
    : view_(view),
      windowThread_(std::this_thread::get_id()),
      channel_(std::make_shared<Channel>()) {}

// Releases a thread still waiting in Ask; tasks already queued keep the channel alive through
// their own pointer and find it abandoned.
PostedPrompts::~PostedPrompts() { Abandon(); }

void PostedPrompts::Abandon() {
  const std::lock_guard<std::mutex> lock(channel_->mutex);
  channel_->abandoned = true;
  channel_->answered.notify_all();
}

interfaces::MessageAnswer PostedPrompts::Ask(
    const std::function<interfaces::MessageAnswer(IWindowPrompts&)>& ask,
    interfaces::MessageAnswer unanswered) {
  // On the window's own thread a wait would block the very thread that has to run the posted task,
  // so the box is shown directly.
  if (std::this_thread::get_id() == windowThread_) {
    return ask(view_.Prompts());
  }
  const std::shared_ptr<Channel> channel = channel_;
  auto question = std::make_shared<Question>();
  {
    const std::lock_guard<std::mutex> lock(channel->mutex);
    if (channel->abandoned) {
      return unanswered;
    }
  }
  // The task captures the view and the channel but not `this`, because the prompts may be gone
  // when it runs. It uses the view only after finding the channel not abandoned.
  IWindowView* view = &view_;
  view_.PostToWindow([channel, question, view, ask] {
    {
      // The lock covers only this check. Held while the box is open, it would make Abandon wait
      // for the user.
      const std::lock_guard<std::mutex> lock(channel->mutex);
      if (channel->abandoned) {
        return;
      }
    }
    interfaces::MessageAnswer answer = interfaces::MessageAnswer::Ok;
    std::exception_ptr failure;
    try {
      answer = ask(view->Prompts());
    } catch (...) {
      // A failure of the box belongs to the asking thread: it is carried there and rethrown at the
      // end of Ask instead of escaping into the window's message loop.
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(channel->mutex);
    question->answer = answer;
    question->failure = failure;
    question->done = true;
    channel->answered.notify_all();
  });
  std::unique_lock<std::mutex> lock(channel->mutex);
  // The condition also covers an answer that came before the wait began, and a wake-up meant for
  // another question.
  channel->answered.wait(lock, [&] { return question->done || channel->abandoned; });
  // Tests `done` and not `abandoned`, so an answer that was given still counts when the window was
  // abandoned just after it.
  if (!question->done) {
    return unanswered;
  }
  if (question->failure) {
    std::rethrow_exception(question->failure);
  }
  return question->answer;
}

void PostedPrompts::ShowMessage(const std::string& text) {
  // The text is captured by value: after Abandon this call can return while its task is still
  // queued, and a reference would then dangle.
  Ask(
      [text](IWindowPrompts& prompts) {
        prompts.ShowMessage(text);
        return interfaces::MessageAnswer::Ok;
      },
      interfaces::MessageAnswer::Ok);
}

interfaces::MessageAnswer PostedPrompts::SystemMessageBox(const std::string& text,
                                                          const std::string& caption,
                                                          interfaces::MessageButtons buttons) {
  // An abandoned question must get an answer its buttons could have given: OK for an OK box,
  // otherwise No, which agrees to nothing.
  const interfaces::MessageAnswer unanswered = buttons == interfaces::MessageButtons::Ok
                                                   ? interfaces::MessageAnswer::Ok
                                                   : interfaces::MessageAnswer::No;
  return Ask(
      [text, caption, buttons](IWindowPrompts& prompts) {
        return prompts.SystemMessageBox(text, caption, buttons);
      },
      unanswered);
}

interfaces::MessageAnswer PostedPrompts::Confirm(const std::string& text) {
  return Ask([text](IWindowPrompts& prompts) { return prompts.Confirm(text); },
             interfaces::MessageAnswer::No);
}

void PostedPrompts::ShowError(const std::string& text) {
  Ask(
      [text](IWindowPrompts& prompts) {
        prompts.ShowError(text);
        return interfaces::MessageAnswer::Ok;
      },
      interfaces::MessageAnswer::Ok);
}

}  // namespace window
