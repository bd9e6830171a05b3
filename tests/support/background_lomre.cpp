// Waiting on a program in the background, the same on every system; starting,
// signalling and reaping it are in posix/ and win32/.
#include "background_lomre.h"

#include <thread>

namespace testing_support {

bool BackgroundLomre::WaitFor(const std::function<bool()>& condition,
                              std::chrono::microseconds pause) {
  while (!Finished()) {
    if (condition()) {
      return true;
    }
    if (pause.count() > 0) {
      std::this_thread::sleep_for(pause);
    }
  }
  return condition();
}

}  // namespace testing_support
