// The console build running in the background, for tests that act on it
// while it works (signals, a file changed under it).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class BackgroundLomre {
 public:
  // Starts the built `lomre` with `args`, in this environment plus `extraEnv`.
  explicit BackgroundLomre(const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv = {});
  // A process still running is killed.
  ~BackgroundLomre();
  BackgroundLomre(const BackgroundLomre&) = delete;
  BackgroundLomre& operator=(const BackgroundLomre&) = delete;

  // Polls `condition`, `pause` apart (zero: as fast as it can), until it
  // holds or the process has ended; then whether it holds.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::microseconds pause = std::chrono::microseconds(200));
  bool Finished();
  // The wait status on POSIX systems, the exit code on Windows.
  int Wait();
  // Sends `signal` to the process (POSIX systems only).
  void Signal(int signal) const;

 private:
  std::intptr_t process_ = 0;  // the process: its HANDLE on Windows, its id elsewhere
  int status_ = 0;
  bool finished_ = false;
};

// Whether the status from Wait() says the program exited normally with
// `code`.
bool ExitedWith(int status, int code);

}  // namespace testing_support
