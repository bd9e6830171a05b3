// The signals that end the process by default and come from outside it, for
// the POSIX sources of the platform layer that must do something first
// (remove temporary files, turn a terminal's echo back on).
#pragma once

#include <signal.h>

#include <vector>

namespace platform {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT where the system has
// them, and the real-time signals. Not the ones a fault raises (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) or SIGABRT: after those the
// process is broken, and cleaning up could only do harm. Not SIGXFSZ, which
// the program ignores so that a write past the file-size limit fails.
inline std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                              SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
    signals.push_back(realTime);
  }
#endif
  return signals;
}

// Whether `signalNumber` is ignored now: a signal the program was started
// with ignored (by nohup, or a shell for a job in the background) is left so.
inline bool IsIgnored(int signalNumber) {
  struct sigaction current {};
  return ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace platform
