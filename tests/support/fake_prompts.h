// The scripted stand-in for the person at the message boxes, for the jobs,
// the password gate, the window's commands and the window: records every
// box shown and answers its questions as the test scripted them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/prompts.h"

namespace testing_support {

struct Shown {
  bool box = false;  // false: the plain message (or the age question, or an error)
  std::string text;
  std::string caption;
  interfaces::MessageButtons buttons = interfaces::MessageButtons::Ok;
  bool confirm = false;  // the age question of the window's commands
  bool error = false;    // the window's error box
};

// `Interface` is interfaces::IPrompts or an interface derived from it that adds
// the age question, Confirm(text), and the window's ShowError(text). The
// members carry no `override` so that these two override where the
// interface has them and stay ordinary members where it has not.
template <class Interface>
class BasicFakePrompts : public Interface {
 public:
  void ShowMessage(const std::string& text) {
    shown.push_back({false, text, {}, {}, false, false});
    if (onMessage) {
      onMessage(shown.back());
    }
    Notify();
  }

  interfaces::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                             interfaces::MessageButtons buttons) {
    shown.push_back({true, text, caption, buttons, false, false});
    if (onBox) {
      onBox(shown.back());
    }
    Notify();
    if (buttons == interfaces::MessageButtons::Ok) {
      return interfaces::MessageAnswer::Ok;
    }
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return interfaces::MessageAnswer::No;
    }
    const interfaces::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // Yes when the script has no answer left: Yes is the question's default.
  interfaces::MessageAnswer Confirm(const std::string& text) {
    shown.push_back({false, text, {}, {}, true, false});
    Notify();
    if (confirmAnswers.empty()) {
      return interfaces::MessageAnswer::Yes;
    }
    const interfaces::MessageAnswer answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }

  void ShowError(const std::string& text) {
    shown.push_back({false, text, {}, {}, false, true});
    Notify();
  }

  // The plain messages' texts, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& s : shown) {
      if (!s.box && !s.confirm && !s.error) texts.push_back(s.text);
    }
    return texts;
  }

  // Everything shown, in order: a plain message as its text, a system box as
  // "[box] <caption>: <text>", the age question as "[confirm] <text>", an
  // error as "[error] <text>".
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& s : shown) {
      if (s.box) {
        lines.push_back("[box] " + s.caption + ": " + s.text);
      } else if (s.confirm) {
        lines.push_back("[confirm] " + s.text);
      } else if (s.error) {
        lines.push_back("[error] " + s.text);
      } else {
        lines.push_back(s.text);
      }
    }
    return lines;
  }

  std::vector<Shown> shown;
  // Answers to the Yes/No system boxes; running out fails the test.
  std::deque<interfaces::MessageAnswer> answers;
  std::deque<interfaces::MessageAnswer> confirmAnswers;
  // Runs while a box is open, before it is answered: the person may close
  // the program that holds a file, say.
  std::function<void(const Shown&)> onBox;
  // Runs while a plain message is open.
  std::function<void(const Shown&)> onMessage;
  // Runs while any box is open, after the two above.
  std::function<void()> onShow;

 private:
  void Notify() {
    if (onShow) {
      onShow();
    }
  }
};

using FakePrompts = BasicFakePrompts<interfaces::IPrompts>;

}  // namespace testing_support
