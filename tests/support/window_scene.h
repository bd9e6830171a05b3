// What the main window's tests start from, with a toolkit or without: files
// dated by the test's clock, containers sealed by the real encrypt job, a
// cipher component that fails at the call level, and a guard for the
// process's current folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "forwarding_crypt.h"
#include "jobs/encrypt_job.h"
#include "platform/file_system.h"
#include "test_support.h"

namespace testing_support {

inline std::int64_t UnixSeconds(std::chrono::system_clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
}

// Writes `content` to `path`, last written `minutesAgo` before `now`.
inline std::string WriteDatedFile(const std::string& path, const std::string& content,
                                  std::chrono::system_clock::time_point now, double minutesAgo) {
  WriteFile(path, content);
  const auto written = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double, std::ratio<60>>(minutesAgo));
  EXPECT_TRUE(SetLastWriteTime(path, UnixSeconds(written)));
  return path;
}

// Seals `source`, holding `content`, with the real encrypt job into
// `container`.
inline std::string SealWithTheJob(const std::string& source, const std::string& content,
                                  const std::string& container, const std::string& password) {
  WriteFile(source, content);
  const jobs::JobResult result = jobs::EncryptFile(password, source, container, false);
  EXPECT_EQ(result.outcome, jobs::JobOutcome::Done) << result.detail;
  return container;
}

// Keeps the process's current folder for a test that changes it.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() : saved_(platform::CurrentFolder()) {}
  ~CurrentFolderGuard() { platform::SetCurrentFolder(saved_); }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  std::string saved_;
};

// A cipher component that fails at the call level, which the jobs leave to
// their caller.
class ThrowingCrypt : public ForwardingCrypt {
 public:
  using ForwardingCrypt::ForwardingCrypt;
  std::unique_ptr<crypto::IEncryptStream> OpenEncryptStream(const std::string&) override {
    throw std::runtime_error("komponenten svarte ikke");
  }
  std::unique_ptr<interfaces::IByteSource> OpenDecryptView(const std::string&) override {
    throw std::runtime_error("komponenten svarte ikke");
  }
};

}  // namespace testing_support
