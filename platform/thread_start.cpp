// Starting a thread, and the one failure it has.
#include "platform/thread_start.h"

#include <new>
#include <utility>

namespace platform {

EThreadStart::EThreadStart(std::error_code code)
    : std::system_error(code, "Cannot start a thread") {}

std::thread StartThread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& error) {
    throw EThreadStart(error.code());
  } catch (const std::bad_alloc&) {
    // The thread's own state could not be allocated.
    throw EThreadStart(std::make_error_code(std::errc::not_enough_memory));
  }
}

}  // namespace platform
