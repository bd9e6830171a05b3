// The shared cases' expectations for POSIX systems.
#include "system_values.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "test_support.h"

namespace testing_support {

// Gives the POSIX answers to what the shared cases ask: constants for the path rules, and
// functions that read modes and times with lstat. The queries about a single file go through
// StatOf, which fails the test when the file cannot be examined. TreeSnapshot calls lstat itself,
// because there a missing root or an entry that disappears during the walk is a result to record
// and not a failure.
const char* const kSeparator = "/";
const bool kWindowsPaths = false;
const bool kOpenFilesKeepTheirNames = false;

namespace {

// After a failure the zeroed struct is still returned, so the caller goes on with mode 0 and time
// 0.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace

std::optional<unsigned> ModeBitsOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

std::int64_t LastWriteSecondsOf(const std::string& path) { return StatOf(path).st_mtime; }

std::int64_t LastWriteNanosecondsOf(const std::string& path) {
  const struct stat st = StatOf(path);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  struct stat top {};
  if (::lstat(root.c_str(), &top) != 0) {
    return out;
  }
  out["."] = std::to_string(top.st_mode);
  // By default the iterator does not enter folders through links, so a link is recorded but what
  // it leads to is not walked.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      out[path] = "vanished";
      continue;
    }
    // The mode includes the type bits, so a change of kind shows too: a regular file with 0644
    // gives 33188. A subfolder adds nothing more, and its time is left out.
    std::string what = std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) {
      what += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
              ReadFile(path);
    } else if (S_ISLNK(st.st_mode)) {
      what += std::filesystem::read_symlink(item.path()).string();
    }
    out[std::filesystem::relative(item.path(), root).string()] = what;
  }
  return out;
}

std::vector<std::string> DeviceNames() { return {"/dev/zero", "/dev/null"}; }

// The longest argument, 120000 bytes, stays below the 131072 that Linux takes in one argument.
CommandLineRoom RoomOnACommandLine() { return {120000, 100000, 5000, false}; }

bool MountSmallDisk(const std::string& folder, std::size_t bytes) {
  const std::string size = "size=" + std::to_string(bytes);
  // Mounting normally needs root's rights, so an ordinary run ends up here and gets false.
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    std::printf("no tmpfs for the full disk: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// Fails while a file on the disk is still open, so close those first.
bool UnmountSmallDisk(const std::string& folder) { return ::umount(folder.c_str()) == 0; }

std::optional<int> QuotaExceededError() { return EDQUOT; }

// Here the C library reads TZ, which the cases set.
bool LocalZoneIsOslo() { return true; }

}  // namespace testing_support
