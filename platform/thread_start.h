// Starting a thread, with one failure for every place that starts one: a
// process at its limit of processes (RLIMIT_NPROC) or of address space (no
// room for the new thread's stack) gets EThreadStart, whose text says what
// could not be done, instead of a bare error code.
#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace platform {

// Raised when a thread the program needs cannot be started. what() is
// "Cannot start a thread: " and the system's reason.
class EThreadStart : public std::system_error {
 public:
  explicit EThreadStart(std::error_code code);
};

// A new thread running `body`; raises EThreadStart when none can be started.
std::thread StartThread(std::function<void()> body);

}  // namespace platform
