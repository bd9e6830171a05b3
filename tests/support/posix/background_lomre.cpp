// The console build running in the background.
#include "background_lomre.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

// Starts the program in the constructor and follows that one child by its process id. Finished()
// asks without blocking and Wait() blocks; whichever first sees the end stores the raw wait status
// in status_ and sets finished_, and later calls answer from those fields. The destructor kills
// and reaps a child whose end has not been seen yet.
extern char** environ;

namespace testing_support {

BackgroundLomre::BackgroundLomre(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extraEnv) {
  std::vector<std::string> argv{BuiltProgram("lomre")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers lead into the strings of argv, so argv must not change between here and the
  // spawn. The same holds for env and cenv below.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  // Every signal handled and unblocked as by default, whatever the test
  // runner ignores or blocks: a test that signals the program sees what a
  // user's signal would do.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, cargv[0], nullptr, &attributes, cargv.data(), cenv.data()), 0);
  process_ = pid;
  ::posix_spawnattr_destroy(&attributes);
}

BackgroundLomre::~BackgroundLomre() {
  // Once the child is reaped, the system may give its id to another process, so the kill happens
  // only before that.
  if (!finished_) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    Wait();
  }
}

bool BackgroundLomre::Finished() {
  // With WNOHANG, waitpid returns 0 while the child still runs; only its own id as the answer
  // means that status_ was filled in.
  if (!finished_ &&
      ::waitpid(static_cast<pid_t>(process_), &status_, WNOHANG) == static_cast<pid_t>(process_)) {
    finished_ = true;
  }
  return finished_;
}

int BackgroundLomre::Wait() {
  if (!finished_) {
    ::waitpid(static_cast<pid_t>(process_), &status_, 0);
    finished_ = true;
  }
  return status_;
}

void BackgroundLomre::Signal(int signal) const { ::kill(static_cast<pid_t>(process_), signal); }

// Takes the raw status from Wait(), not an exit code: on Linux, exit code 3 arrives as 768. A
// child ended by a signal matches no code, not even 0.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace testing_support
