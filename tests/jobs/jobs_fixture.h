// The jobs' cases share a fixture: a temporary folder of their own that
// must be empty again when a case ends, prompts that check it each time a
// message shows, and containers sealed for a case.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "crypto/cipher_component.h"
#include "crypto/file_copy.h"
#include "fake_prompts.h"
#include "jobs/encrypt_job.h"
#include "jobs/job_result.h"
#include "scoped_env.h"
#include "test_support.h"
#include "tmpdir_test.h"

namespace jobs_tests {

using jobs::JobOutcome;
using jobs::JobResult;
using jobs::JobServices;
using testing_support::FakePrompts;
using testing_support::ListFolder;
using testing_support::WriteFile;

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline void MakeReadOnly(const std::string& path, bool readOnly) {
  ASSERT_EQ(::chmod(path.c_str(), readOnly ? 0444 : 0644), 0);
}

// Every test runs with its own temporary folder, which must be empty again
// when the test ends: the jobs write nothing there.
class JobsTest : public testing_support::TmpdirTest {
 protected:
  // Every plain message a job shows is its last word or a failed
  // decryption, and the temporary folder is empty then too: the person may
  // leave the box open for as long as they like.
  JobServices Services(FakePrompts* prompts) {
    prompts->onMessage = [this](const testing_support::Shown& shown) {
      EXPECT_EQ(ListFolder(tmp_.path()), std::vector<std::string>{})
          << "left in the temp folder while showing: " << shown.text;
    };
    JobServices services;
    services.prompts = prompts;
    return services;
  }

  // A container of `files` (name -> bytes), written by the batch job.
  std::string Seal(const std::vector<std::pair<std::string, std::string>>& files,
                   const std::string& password = "pw") {
    const std::string folder = work_ / ("src" + std::to_string(sealed_++));
    std::filesystem::create_directories(folder);
    std::string list;
    for (const auto& [name, bytes] : files) {
      const std::string path =
          testing_support::Utf8Of(testing_support::PathOf(folder) / testing_support::PathOf(name));
      WriteFile(path, bytes);
      list += list.empty() ? path : ";" + path;
    }
    std::string container = folder + ".orvlomre";
    const JobResult result = jobs::EncryptFiles(password, list, container, false);
    EXPECT_EQ(result.outcome, JobOutcome::Done) << result.detail;
    return container;
  }

  // A container of raw bytes, sealed directly by the cipher component.
  std::string SealBytes(const std::string& bytes, const std::string& name) {
    WriteFile(work_ / (name + ".plain"), bytes);
    auto crypt = crypto::CipherComponent::Create();
    crypt->SetContainerPassword("pw");
    EXPECT_NO_THROW(crypto::EncryptFileToFile(*crypt, work_ / (name + ".plain"), work_ / name));
    return work_ / name;
  }

  testing_support::ScopedTmpdir tmpdir_{tmp_.path()};
  int sealed_ = 0;
};

}  // namespace jobs_tests
