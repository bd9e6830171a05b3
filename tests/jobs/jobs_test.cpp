// The encrypt and decrypt jobs called directly, interactive and not: what
// the person sees, what ends up on disk, the progress they report, and that
// neither leaves anything in the temporary folder, whatever the outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/aes_file_stream.h"
#include "crypto/cipher_component.h"
#include "crypto/crypto_error.h"
#include "crypto/file_copy.h"
#include "fake_prompts.h"
#include "folder_snapshot.h"
#include "forwarding_crypt.h"
#include "job_texts.h"
#include "jobs/container.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "jobs_fixture.h"
#include "scoped_env.h"
#include "test_support.h"
#include "tmpdir_test.h"

using interfaces::MessageAnswer;
using interfaces::MessageButtons;
using job_texts::kCipherUnavailable;
using job_texts::kDamaged;
using job_texts::kDecryptDone;
using jobs::JobOutcome;
using jobs::JobResult;
using jobs::JobServices;
using testing_support::FakePrompts;
using testing_support::ListFolder;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::WriteFile;

namespace {

using jobs_tests::Exists;
using jobs_tests::JobsTest;
using jobs_tests::MakeReadOnly;

TEST_F(JobsTest, InteractiveRoundTripShowsBothOutcomes) {
  WriteFile(work_ / "a.txt", "alpha");
  WriteFile(work_ / "empty.txt", "");
  const std::string container = work_ / "sealed.orvlomre";
  FakePrompts prompts;
  const JobResult sealed = jobs::EncryptFiles("pw", (work_ / "a.txt") + ";" + (work_ / "empty.txt"),
                                              container, true, Services(&prompts));
  EXPECT_EQ(sealed.outcome, JobOutcome::Done) << sealed.detail;
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Filen er ferdig kryptert: " + container});

  FakePrompts opening;
  const JobResult opened =
      jobs::DecryptToFolder("pw", container, work_ / "out", true, Services(&opening));
  EXPECT_EQ(opened.outcome, JobOutcome::Done) << opened.detail;
  EXPECT_EQ(opening.Messages(), std::vector<std::string>{kDecryptDone});
  EXPECT_EQ(opening.shown.size(), 1U);
  EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(work_ / "out/empty.txt"), "");
}

// The window passes the chosen path whole; the command line's list is cut
// at ";".
TEST_F(JobsTest, SingleFileKeepsASemicolonInItsName) {
  WriteFile(work_ / "a;b.txt", "semi");
  const JobResult whole = jobs::EncryptFile("pw", work_ / "a;b.txt", work_ / "one.orvlomre", false);
  EXPECT_EQ(whole.outcome, JobOutcome::Done) << whole.detail;
  const JobResult cut = jobs::EncryptFiles("pw", work_ / "a;b.txt", work_ / "two.orvlomre", false);
  EXPECT_EQ(cut.outcome, JobOutcome::Failed);
  EXPECT_FALSE(Exists(work_ / "two.orvlomre"));

  ASSERT_EQ(jobs::DecryptToFolder("pw", work_ / "one.orvlomre", work_ / "out", false).outcome,
            JobOutcome::Done);
  EXPECT_EQ(ReadFile(work_ / "out/a;b.txt"), "semi");
}

// Packing problems fail the job, name the file, write no container and
// leave an existing target alone, in the window and in batch alike.
TEST_F(JobsTest, EncryptFailures) {
  std::filesystem::create_directories(work_ / "other");
  WriteFile(work_ / "a.txt", "alpha");
  WriteFile(work_ / "other/a.txt", "another alpha");
  struct Case {
    const char* label;
    std::string list;
    std::string target;
    std::string named;  // a text the message must hold
  };
  const std::string target = work_ / "target.orvlomre";
  const Case cases[] = {
      {"missing file", (work_ / "a.txt") + ";" + (work_ / "missing.txt"), target,
       "Kan ikke pakke filen " + (work_ / "missing.txt") + " (finnes ikke)"},
      {"same name twice", (work_ / "a.txt") + ";" + (work_ / "other/a.txt"), target,
       "Kan ikke pakke filen " + (work_ / "other/a.txt") +
           " (en fil med samme navn er allerede pakket)"},
      {"same path twice", (work_ / "a.txt") + ";" + (work_ / "a.txt"), target,
       "Kan ikke pakke filen " + (work_ / "a.txt") + " (filen står to ganger i listen)"},
      {"a folder", work_ / "other", target,
       "Kan ikke pakke filen " + (work_ / "other") + " (er en mappe)"},
      {"empty list", "", target, "Ingen filer å kryptere"},
      {"only separators", ";", target, "Kan ikke pakke filen  (tomt filnavn i listen)"},
      {"target folder missing", work_ / "a.txt", work_ / "nowhere/target.orvlomre",
       "Mappen finnes ikke: " + (work_ / "nowhere/")},
  };
  for (const bool interactive : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (interactive ? " (window)" : " (batch)"));
      WriteFile(target, "an older container");
      FakePrompts prompts;
      const JobResult result =
          jobs::EncryptFiles("pw", c.list, c.target, interactive, Services(&prompts));
      EXPECT_EQ(result.outcome, JobOutcome::Failed);
      EXPECT_NE(result.detail.find(c.named), std::string::npos) << result.detail;
      if (interactive) {
        ASSERT_EQ(prompts.Messages().size(), 1U);
        EXPECT_EQ(prompts.Messages()[0], "Kryptering feilet: " + result.detail);
      } else {
        EXPECT_TRUE(prompts.shown.empty());
      }
      EXPECT_EQ(ReadFile(target), "an older container");
      EXPECT_FALSE(Exists(work_ / "nowhere"));
    }
  }
  EXPECT_EQ(ListFolder(work_.path()),
            (std::vector<std::string>{"a.txt", "other", "target.orvlomre"}));
}

// The list is looked at once, before the files are opened one by one. A
// file that is no longer the one looked at when it is opened (another file
// under its name, a folder, grown or cut short) fails the seal as changed,
// one that is gone as missing; no container is written and the folder is
// left as the change left it.
TEST_F(JobsTest, FileChangedBetweenTheLookAndTheOpenFailsTheSeal) {
  namespace fs = std::filesystem;
  constexpr const char* kChanged = "filen ble endret mens den ble pakket";
  struct Case {
    const char* label;
    std::function<void(const std::string&)> change;
    const char* reason;
  };
  const std::string spare = work_ / "spare.txt";
  const Case cases[] = {
      {"another file of the same size",
       [&spare](const std::string& path) {
         WriteFile(spare, "omega");
         fs::rename(spare, path);
       },
       kChanged},
      {"a folder",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       kChanged},
      {"grown", [](const std::string& path) { WriteFile(path, "alpha and beta"); }, kChanged},
      {"cut short", [](const std::string& path) { WriteFile(path, "alp"); }, kChanged},
      {"gone", [](const std::string& path) { fs::remove(path); }, "finnes ikke"},
  };
  const std::string first = work_ / "first.txt";
  const std::string second = work_ / "second.txt";
  const std::string target = work_ / "target.orvlomre";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(second);
    WriteFile(first, "packed before the change is seen");
    WriteFile(second, "alpha");
    WriteFile(target, "an older container");
    const std::vector<archive::ListEntry> looked = jobs::LookAtFileList(first + ";" + second);
    c.change(second);
    const auto before = SnapshotOf(work_.path());
    const JobResult result = jobs::EncryptFiles("pw", looked, target, false);
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.detail, "Kan ikke pakke filen " + second + " (" + c.reason + ")");
    EXPECT_EQ(SnapshotOf(work_.path()), before);
  }
}

TEST_F(JobsTest, CipherUnavailable) {
  WriteFile(work_ / "a.txt", "alpha");
  const std::string container = Seal({{"a.txt", "alpha"}});
  for (const bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    FakePrompts prompts;
    JobServices services = Services(&prompts);
    services.cryptFactory = [] { return std::unique_ptr<crypto::ICryptComponent>(); };

    const JobResult sealed =
        jobs::EncryptFiles("pw", work_ / "a.txt", work_ / "new.orvlomre", interactive, services);
    EXPECT_EQ(sealed.outcome, JobOutcome::CipherUnavailable);
    EXPECT_FALSE(Exists(work_ / "new.orvlomre"));

    const JobResult opened =
        jobs::DecryptToFolder("pw", container, work_ / "out", interactive, services);
    EXPECT_EQ(opened.outcome, JobOutcome::CipherUnavailable);
    EXPECT_FALSE(Exists(work_ / "out"));

    if (interactive) {
      EXPECT_EQ(prompts.Messages(),
                (std::vector<std::string>{kCipherUnavailable, kCipherUnavailable}));
    } else {
      EXPECT_TRUE(prompts.shown.empty());
    }
  }
}

// Containers that do not give back a sound archive: the window shows the
// decryption error (when the cipher step failed) and then the damaged-file
// message; batch fails silently. Nothing is extracted.
TEST_F(JobsTest, DamagedContainers) {
  const std::string good = Seal({{"a.txt", RandomBytes(3000)}, {"b.txt", "bravo"}});
  const std::string sealed = ReadFile(good);
  WriteFile(work_ / "cut-5", sealed.substr(0, sealed.size() - 5));
  WriteFile(work_ / "cut-half", sealed.substr(0, sealed.size() / 32 * 16));
  WriteFile(work_ / "nothing", "");
  // The end record of a ZIP archive with no entries.
  const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  // Under a wrong key the last block is noise, and about one such block in
  // 256 ends in a byte that checks as padding: then the archive reader alone
  // refuses it. The container differs from run to run (the files' times are
  // in it), so the wrong password is one the padding check refuses here.
  const std::string wrong = [&good] {
    for (const char* candidate : {"Pw", "PW", "pW", "Pw2", "Pw3", "Pw4"}) {
      auto crypt = crypto::CipherComponent::Create();
      crypt->SetContainerPassword(candidate);
      try {
        crypt->OpenDecryptView(good);
      } catch (const crypto::ECryptoError&) {
        return std::string(candidate);
      }
    }
    ADD_FAILURE() << "every wrong password passed the padding check";
    return std::string("Pw");
  }();
  struct Case {
    const char* label;
    std::string container;
    std::string password;
    bool cipherFails;
  };
  const Case cases[] = {
      {"wrong password", good, wrong, true},
      {"cut inside a block", work_ / "cut-5", "pw", true},
      {"cut at a block edge", work_ / "cut-half", "pw", true},
      {"empty file", work_ / "nothing", "pw", true},
      {"missing file", work_ / "missing", "pw", true},
      {"archive without entries", SealBytes(emptyZip, "empty-zip"), "pw", false},
      {"not an archive", SealBytes("just some text", "text"), "pw", false},
  };
  for (const bool interactive : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (interactive ? " (window)" : " (batch)"));
      FakePrompts prompts;
      const JobResult result = jobs::DecryptToFolder(c.password, c.container, work_ / "out",
                                                     interactive, Services(&prompts));
      EXPECT_EQ(result.outcome, JobOutcome::Failed);
      EXPECT_FALSE(Exists(work_ / "out"));
      if (!interactive) {
        EXPECT_TRUE(prompts.shown.empty());
        continue;
      }
      const std::vector<std::string> messages = prompts.Messages();
      ASSERT_EQ(messages.size(), c.cipherFails ? 2U : 1U);
      if (c.cipherFails) {
        EXPECT_EQ(messages[0].rfind("Feil under dekryptering. Kontakt ORV\n\rFeilmelding: ", 0), 0U)
            << messages[0];
        EXPECT_NE(messages[0].find(c.container), std::string::npos) << messages[0];
      }
      EXPECT_EQ(messages.back(), kDamaged);
      EXPECT_EQ(prompts.shown.size(), messages.size());
    }
  }
}

// Batch never asks: existing files are replaced; a read-only one in the way
// is left as it is and fails the job.
TEST_F(JobsTest, ExistingFilesInBatch) {
  const std::string container = Seal({{"a.txt", "new a"}, {"b.txt", "new b"}});
  std::filesystem::create_directories(work_ / "out");
  WriteFile(work_ / "out/a.txt", "old");
  WriteFile(work_ / "out/b.txt", "old");
  FakePrompts prompts;
  EXPECT_EQ(
      jobs::DecryptToFolder("pw", container, work_ / "out", false, Services(&prompts)).outcome,
      JobOutcome::Done);
  EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "new a");
  EXPECT_EQ(ReadFile(work_ / "out/b.txt"), "new b");

  WriteFile(work_ / "out/a.txt", "old");
  MakeReadOnly(work_ / "out/a.txt", true);
  const JobResult result =
      jobs::DecryptToFolder("pw", container, work_ / "out", false, Services(&prompts));
  EXPECT_EQ(result.outcome, JobOutcome::Failed);
  EXPECT_NE(result.detail.find("a.txt"), std::string::npos) << result.detail;
  EXPECT_EQ(ReadFile(work_ / "out/a.txt"), "old");
  EXPECT_TRUE(prompts.shown.empty());
}

// An empty target folder is the current folder, never the root.
TEST_F(JobsTest, EmptyTargetFolderIsTheCurrentFolder) {
  const std::string container = Seal({{"here.txt", "here"}});
  std::filesystem::create_directories(work_ / "cwd");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work_ / "cwd");
  const JobResult result = jobs::DecryptToFolder("pw", container, "", false);
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.outcome, JobOutcome::Done) << result.detail;
  EXPECT_EQ(ReadFile(work_ / "cwd/here.txt"), "here");
  EXPECT_FALSE(Exists("/here.txt"));
}

TEST_F(JobsTest, ProgressReachesTheEnd) {
  WriteFile(work_ / "big.bin", RandomBytes(3 * crypto::kStreamChunkSize));
  std::uint64_t lastDone = 0;
  std::uint64_t lastTotal = 0;
  int calls = 0;
  JobServices services;
  services.progress = [&](std::uint64_t done, std::uint64_t total) {
    lastDone = done;
    lastTotal = total;
    ++calls;
  };
  ASSERT_EQ(
      jobs::EncryptFiles("pw", work_ / "big.bin", work_ / "big.orvlomre", false, services).outcome,
      JobOutcome::Done);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(lastDone, lastTotal);
  calls = 0;
  ASSERT_EQ(
      jobs::DecryptToFolder("pw", work_ / "big.orvlomre", work_ / "out", false, services).outcome,
      JobOutcome::Done);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(lastDone, lastTotal);
}

// Packing and encryption are one pass: the progress runs once from the
// start to the end over the same total, in small steps, never back. The
// total counts the files read, the archive written and the archive settled
// on the disk (a few hundred bytes of headers more).
TEST_F(JobsTest, SealProgressMovesSteadilyOnce) {
  WriteFile(work_ / "one.bin", RandomBytes(std::size_t{3} << 20, 1));
  WriteFile(work_ / "two.bin", RandomBytes(std::size_t{1} << 20, 2));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  JobServices services;
  services.progress = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
  };
  ASSERT_EQ(jobs::EncryptFiles("pw", (work_ / "one.bin") + ";" + (work_ / "two.bin"),
                               work_ / "c.orvlomre", false, services)
                .outcome,
            JobOutcome::Done);
  ASSERT_GE(calls.size(), 16U);
  const std::uint64_t total = calls.front().second;
  EXPECT_GE(total, 3 * (std::uint64_t{4} << 20));
  EXPECT_LE(total, 3 * (std::uint64_t{4} << 20) + 4096);
  std::uint64_t before = 0;
  for (const auto& [done, all] : calls) {
    EXPECT_EQ(all, total);
    EXPECT_GE(done, before);
    EXPECT_LE(done - before, std::uint64_t{256} * 1024) << "a jump in the bar";
    before = done;
  }
  EXPECT_EQ(before, total);
}

// The container's sync and rename at the commit report nothing: the caller
// is called on its own thread while they run, and only then, so a window
// stays drawn and a meter goes on. A commit that waits until it has been
// heard three times stands for a slow disk.
TEST_F(JobsTest, CallerHearsFromTheSealWhileItsCommitWaits) {
  // Hands every call to the real stream; its commit first waits for beats.
  class WaitingStream final : public crypto::IEncryptStream {
   public:
    WaitingStream(std::unique_ptr<crypto::IEncryptStream> real, const std::atomic<int>& heard)
        : real_(std::move(real)), heard_(heard) {}
    void Write(const void* data, std::size_t size) override { real_->Write(data, size); }
    void Settle(const Settled& settled) override { real_->Settle(settled); }
    void Commit() override {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (heard_.load() < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      real_->Commit();
    }

   private:
    std::unique_ptr<crypto::IEncryptStream> real_;
    const std::atomic<int>& heard_;
  };
  class WaitingCrypt final : public testing_support::ForwardingCrypt {
   public:
    WaitingCrypt(const std::atomic<int>& heard)
        : ForwardingCrypt(crypto::CreateCryptComponent()), heard_(heard) {}
    std::unique_ptr<crypto::IEncryptStream> OpenEncryptStream(const std::string& target) override {
      return std::make_unique<WaitingStream>(Real().OpenEncryptStream(target), heard_);
    }

   private:
    const std::atomic<int>& heard_;
  };

  WriteFile(work_ / "one.bin", RandomBytes(std::size_t{1} << 20, 1));
  std::atomic<int> heard{0};
  bool progressAfterWaiting = false;
  std::vector<std::thread::id> waitedOn;
  JobServices services;
  services.cryptFactory = [&heard] { return std::make_unique<WaitingCrypt>(heard); };
  services.progress = [&](std::uint64_t, std::uint64_t) { progressAfterWaiting = heard > 0; };
  services.waiting = [&] {
    waitedOn.push_back(std::this_thread::get_id());
    ++heard;
  };
  ASSERT_EQ(
      jobs::EncryptFiles("pw", work_ / "one.bin", work_ / "c.orvlomre", false, services).outcome,
      JobOutcome::Done);
  EXPECT_GE(heard.load(), 3);
  EXPECT_FALSE(progressAfterWaiting) << "waiting is for the commit, after the last byte";
  for (const std::thread::id thread : waitedOn) {
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
  ASSERT_EQ(jobs::DecryptToFolder("pw", work_ / "c.orvlomre", work_ / "out", false, {}).outcome,
            JobOutcome::Done);
  EXPECT_EQ(ReadFile(work_ / "out/one.bin"), RandomBytes(std::size_t{1} << 20, 1));
}

}  // namespace
