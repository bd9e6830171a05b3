// Helpers shared by the tests: scratch folders, whole-file reads and writes,
// and running real processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// A UTF-8 path as std::filesystem takes it, and back: the same bytes on
// POSIX systems, UTF-16 on Windows (where a narrow path would be read in the
// ANSI code page).
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Bytes from a fixed pseudo-random sequence, the same for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed = 1);
// Names in a folder (not "." and ".."), sorted.
std::vector<std::string> ListFolder(const std::string& folder);
// Makes the folder `path`: 0 on success, else -1, as mkdir does. Windows
// has no mode bits, so there `mode` is not used.
int MakeFolder(const std::string& path, unsigned mode = 0755);
// Sets the last write (and access) time of a file, links followed. False on
// failure.
bool SetLastWriteTime(const std::string& path, std::int64_t unixSeconds);

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;     // never set on Windows
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string workingDir;            // empty: inherit
  std::optional<std::string> input;  // standard input; /dev/null when empty
  // "NAME=value" added to the environment; on Windows TMPDIR sets TMP and
  // TEMP as well, the temporary folder there.
  std::vector<std::string> extraEnv;
  std::optional<unsigned> uid;  // run as this user and group (needs root; not on Windows)
  // Called with the child's process id as soon as it has been started (for
  // a test that signals it from another thread).
  std::function<void(int pid)> started;
};

// Runs `argv[0]` (searched in PATH when it has no "/") with the arguments,
// waits for it, and captures both output streams. On Windows the arguments
// are quoted into one command line as the C runtime splits it again.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs a shell command line with /bin/sh -c. Under Windows there is none
// (the tests run in Wine, which cannot start Linux programs): it throws, so
// a test that needs it skips first (platform_skips.h).
ProcessResult RunShell(const std::string& command, const ProcessOptions& options = {});

// Path of an executable built by this project (build/bin/<name>).
std::string BuiltProgram(const std::string& name);

// Copies `file` into `folder` under its own name, runnable by every user, and
// returns the copy's path. A run as another user needs it: the tree may sit
// in a folder only its owner may enter (a clone in /root).
std::string CopyEveryoneCanRun(const std::string& file, const std::string& folder);

// The built console program with `args` after it, as an argument vector.
std::vector<std::string> LomreArgv(const std::vector<std::string>& args);
// Runs the built console program with `args`.
ProcessResult RunLomre(const std::vector<std::string>& args, const ProcessOptions& options = {});

// True when `program` is found in PATH.
bool HaveProgram(const std::string& program);

// The user id that unprivileged probes run as (nobody).
inline constexpr unsigned kNobody = 65534;
// Whether permission bits mean nothing to this process (root); never on
// Windows, where even administrators respect the read-only attribute.
bool RunningAsRoot();

// The next four need fork, setuid, setrlimit or a pseudo-terminal; on
// Windows they fail (throw, or return false) and the tests that use them
// skip first.

// Runs `body` in a forked child and returns its result as the child's exit
// code: 98 when it threw, the negated signal when the child was killed.
// Limits and identity changed in the child leave this process alone.
int RunInChild(const std::function<int()>& body);

// Whether this build runs under AddressSanitizer, which reserves terabytes
// of address space and starts threads of its own: limits on either mean
// something else there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// What RunInChild returns, with the child's peak resident size in KiB.
struct ChildRun {
  int code = 0;
  long peakKiB = 0;
};
ChildRun RunMeasuredInChild(const std::function<int()>& body);

// For a child: drops to the unprivileged user when running as root, since
// root ignores permission bits. False when that fails.
bool BecomeNobody();

// For a child: makes writes past `bytes` come up short, as on a full disk
// (SIGXFSZ ignored, so the write returns instead of ending the process).
bool LimitFileSize(std::uint64_t bytes);

// One exchange on a terminal: when `prompt` shows, `answer` and Enter are
// typed; or, with `columns` set, the terminal is resized to that many
// columns instead (an empty prompt: at once).
struct TerminalExchange {
  std::string prompt;
  std::string answer;
  unsigned short columns = 0;
};

// Runs `argv` with a new pseudo-terminal as its controlling terminal and as
// its three standard streams, answering `dialogue` in order. The terminal
// has no size until an exchange gives it one. `out` is all the terminal
// showed; a run that makes no progress for 30 seconds is killed.
ProcessResult RunOnTerminal(const std::vector<std::string>& argv,
                            const std::vector<TerminalExchange>& dialogue,
                            const ProcessOptions& options = {});

// What `openssl enc` needs to read or write a container: the SHA-256 of the
// password's bytes as the key, and the container's fixed IV, both in hex.
// OpenSSL's digest on POSIX systems, CNG's (through the cipher library) on
// Windows.
inline const std::string kContainerIvHex = "36303238343035353631383730393436";
std::string Sha256Hex(const std::string& bytes);

}  // namespace testing_support
