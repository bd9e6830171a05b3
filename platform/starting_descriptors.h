// The descriptors the program was started with, told apart from the ones it
// opens itself: a descriptor a user names (-password_from=fd:N) can only be
// one that was open when the program started, never the program's own
// signal pipe or a file a job has open, which may have taken a free number.
#pragma once

namespace platform {

// Notes every descriptor that is open now. Call it first thing in main(),
// before anything opens one (FillClosedStandardDescriptors included).
void RecordStartingDescriptors();

// True when `fd` was open when RecordStartingDescriptors ran; when it never
// ran (a test, a program that reads no descriptor a user names), every
// number counts. On Windows, where the program opens no C runtime descriptor
// of its own before it reads a password, every number counts too.
bool WasOpenAtStart(int fd);

}  // namespace platform
