// Windows: the program makes no C runtime descriptor of its own before it
// reads a password (it has no signal pipe), so every descriptor number that
// the C runtime knows was the user's to name; nothing needs to be noted.
#include "platform/starting_descriptors.h"

namespace platform {

void RecordStartingDescriptors() {}

bool WasOpenAtStart(int /*fd*/) { return true; }

}  // namespace platform
