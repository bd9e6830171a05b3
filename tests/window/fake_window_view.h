// The person at a window, for the window core's tests: four fields, a
// placement, what was enabled and shown, scripted message boxes and
// pickers, the folders opened, and the window's event queue, which the test
// thread works through as a window's thread would.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_prompts.h"
#include "window/window_core.h"
#include "window/window_view.h"

namespace window_testing {

using FakePrompts = testing_support::BasicFakePrompts<window::IWindowPrompts>;

class FakeWindowView : public window::IWindowView {
 public:
  struct PickCall {
    std::string title;
    std::string filterPair;  // empty for folders
    std::string start;
  };

  FakeWindowView() : windowThread_(std::this_thread::get_id()) {}

  std::string FieldText(window::Field field) const override {
    CheckThread();
    const auto found = fields.find(field);
    return found == fields.end() ? std::string() : found->second;
  }
  void SetFieldText(window::Field field, const std::string& text) override {
    CheckThread();
    fields[field] = text;
  }
  window::Placement WindowPlacement() const override { return placement; }
  void SetWindowPlacement(const window::Placement& to) override {
    CheckThread();
    placement = to;
    placementsSet.push_back(to);
  }
  void SetInputEnabled(bool enabled) override {
    CheckThread();
    inputEnabled = enabled;
  }
  void SetCancelEnabled(bool enabled) override {
    CheckThread();
    cancelEnabled = enabled;
  }
  void ShowProgress(const window::ProgressReport& report) override {
    CheckThread();
    progressShown = true;
    reports.push_back(report);
    if (onProgress) {
      onProgress(report);
    }
  }
  void HideProgress() override {
    CheckThread();
    progressShown = false;
  }
  window::IWindowPrompts& Prompts() override {
    CheckThread();
    return prompts;
  }
  std::optional<std::string> PickFile(const std::string& title, const std::string& filterPair,
                                      const std::string& startFolder) override {
    CheckThread();
    picks.push_back({title, filterPair, startFolder});
    return pickAnswer;
  }
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& selectedFolder) override {
    CheckThread();
    picks.push_back({title, "", selectedFolder});
    return pickAnswer;
  }
  void OpenFolder(const std::string& folder) override {
    CheckThread();
    opened.push_back(folder);
  }
  void CloseWindow() override {
    CheckThread();
    ++closeCalls;
    if (core != nullptr && core->CloseRequested()) {
      closed = true;
    }
  }
  void PostToWindow(std::function<void()> task) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    posted_.notify_all();
  }

  // Works through the window's queue, as its event loop would, until no job
  // runs and nothing is queued.
  void RunUntilIdle(std::chrono::seconds limit = std::chrono::seconds(600)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty() && (core == nullptr || !core->Busy())) {
          return;
        }
        if (!posted_.wait_for(lock, std::chrono::milliseconds(50),
                              [this] { return !queue_.empty(); })) {
          continue;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
    ADD_FAILURE() << "the job did not end in time";
  }

  // Waits until something is queued, without running it.
  bool WaitForPosted(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, limit, [this] { return !queue_.empty(); });
  }

  // Every call but PostToWindow must come on the window's thread.
  void CheckThread() const {
    if (std::this_thread::get_id() != windowThread_) {
      ++offThreadCalls;
    }
  }

  std::map<window::Field, std::string> fields;
  window::Placement placement{0, 0, 702, 198};
  std::vector<window::Placement> placementsSet;
  bool inputEnabled = true;
  bool cancelEnabled = false;
  bool progressShown = false;
  std::vector<window::ProgressReport> reports;
  std::function<void(const window::ProgressReport&)> onProgress;
  FakePrompts prompts;
  std::vector<PickCall> picks;
  std::optional<std::string> pickAnswer;  // empty: Cancel
  std::vector<std::string> opened;
  int closeCalls = 0;
  bool closed = false;
  // Asked again when the core closes the window itself.
  window::WindowCore* core = nullptr;
  mutable std::atomic<int> offThreadCalls{0};

 private:
  std::thread::id windowThread_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace window_testing
