// The shared cases' expectations for Windows.
#include "system_values.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "folder_snapshot.h"
#include "platform/file_system.h"
#include "test_support.h"

namespace testing_support {

const char* const kSeparator = "\\";
const bool kWindowsPaths = true;
const bool kOpenFilesKeepTheirNames = true;

// Windows files have attributes, not permission bits.
std::optional<unsigned> ModeBitsOf(const std::string&) { return std::nullopt; }

std::int64_t LastWriteSecondsOf(const std::string& path) {
  const auto time = platform::LastWriteTime(path);
  EXPECT_TRUE(time.has_value()) << path;
  return time ? time->seconds : 0;
}

// Windows' C runtime keeps whole seconds only.
std::int64_t LastWriteNanosecondsOf(const std::string& path) {
  return LastWriteSecondsOf(path) * 1'000'000'000;
}

std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code error;
  if (!std::filesystem::exists(PathOf(root), error)) {
    return out;
  }
  out["."] = "root";
  for (const auto& [path, item] : SnapshotOf(root)) {
    std::string what = item.kind + " " + std::to_string(item.mode) + " ";
    if (item.kind == "file") {
      what += std::to_string(item.mtimeNs) + " ";
    }
    out[path] = what + item.content;
  }
  return out;
}

// NUL reads as empty; Windows has no device that reads without end.
std::vector<std::string> DeviceNames() { return {"NUL"}; }

CommandLineRoom RoomOnACommandLine() { return {30000, 30000, 3000, true}; }

// A file system made for the case needs what Windows does not give a test.
bool MountSmallDisk(const std::string&, std::size_t) { return false; }
bool UnmountSmallDisk(const std::string&) { return false; }

std::optional<int> QuotaExceededError() { return std::nullopt; }

bool LocalZoneIsOslo() {
  TIME_ZONE_INFORMATION zone{};
  ::GetTimeZoneInformation(&zone);
  return zone.Bias == -60 && zone.DaylightDate.wMonth != 0 && zone.DaylightBias == -60;
}

}  // namespace testing_support
