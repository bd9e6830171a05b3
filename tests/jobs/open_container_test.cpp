// Opening a container in one pass: the decrypting view against the cipher
// component and `openssl enc`, and the decrypt job's all-or-nothing
// extraction through the open target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/cipher_component.h"
#include "crypto/crypto_error.h"
#include "crypto/file_copy.h"
#include "fake_prompts.h"
#include "folder_snapshot.h"
#include "interfaces/byte_source.h"
#include "job_texts.h"
#include "jobs/decrypt_job.h"
#include "peer_archives.h"
#include "platform_skips.h"
#include "scoped_env.h"
#include "test_support.h"

using interfaces::MessageAnswer;
using job_texts::kDamaged;
using jobs::JobOutcome;
using jobs::JobResult;
using jobs::JobServices;
using testing_support::FakePrompts;
using testing_support::ListFolder;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The decrypting view of `path` under `password`, as the jobs open it.
std::unique_ptr<interfaces::IByteSource> OpenView(const std::string& path,
                                                  const std::string& password = "pw") {
  auto crypt = crypto::CipherComponent::Create();
  crypt->SetContainerPassword(password);
  return crypt->OpenDecryptView(path);
}

// Seals `plainPath` into `containerPath` with the cipher component.
void SealFile(const std::string& plainPath, const std::string& containerPath,
              const std::string& password = "pw") {
  auto crypt = crypto::CipherComponent::Create();
  crypt->SetContainerPassword(password);
  ASSERT_NO_THROW(crypto::EncryptFileToFile(*crypt, plainPath, containerPath));
}

using ZipEntry = testing_support::PeerZipEntry;

class OpenContainerTest : public ::testing::Test {
 protected:
  // The archives come from Python's zipfile.
  void SetUp() override { LOMRE_SKIP_LINUX_PEER(); }

  // An archive written by Python's zipfile; with `damageLast` one byte in
  // the middle of the last entry's data is flipped.
  std::string MakeZip(const std::vector<ZipEntry>& entries, bool damageLast = false) {
    const std::string zip = work_ / ("zip" + std::to_string(made_++) + ".zip");
    testing_support::WritePythonZip(zip, entries, {.damageLast = damageLast});
    return zip;
  }

  std::string Seal(const std::vector<ZipEntry>& entries, bool damageLast = false) {
    const std::string zip = MakeZip(entries, damageLast);
    const std::string container = zip + ".orvlomre";
    SealFile(zip, container);
    return container;
  }

  // A target folder with old files of the entries' names and one of its own.
  std::string OldFolder() {
    const std::string folder = work_ / ("out" + std::to_string(made_++));
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/a.txt", "old a");
    WriteFile(folder + "/b.txt", "old b");
    WriteFile(folder + "/keep.txt", "keep");
    ::chmod((folder + "/b.txt").c_str(), 0640);
    return folder;
  }

  TempDir work_;
  int made_ = 0;
};

// ---------------------------------------------------------------- the view

TEST_F(OpenContainerTest, ViewGivesBackTheSealedBytes) {
  const std::size_t window = std::size_t{256} * 1024;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
        window - 1, window, window + 5, 3 * window + 33}) {
    SCOPED_TRACE(size);
    const std::string plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 1);
    WriteFile(work_ / "plain", plain);
    SealFile(work_ / "plain", work_ / "sealed");
    std::unique_ptr<interfaces::IByteSource> view;
    ASSERT_NO_THROW(view = OpenView(work_ / "sealed"));
    EXPECT_EQ(view->Size(), size);
    // Reads at block edges, across windows and past the end, in no order.
    const std::size_t offsets[] = {size / 2, 0,       size > 16 ? size - 16 : 0, window - 3, 17,
                                   size,     size + 9};
    for (const std::size_t at : offsets) {
      std::string got(40000, '\0');
      const std::size_t count = view->ReadAt(at, got.data(), got.size());
      const std::string want = at < size ? plain.substr(at, got.size()) : std::string();
      ASSERT_EQ(count, want.size()) << at;
      EXPECT_TRUE(got.substr(0, count) == want) << at;
    }
    std::string whole(size, '\0');
    EXPECT_EQ(view->ReadAt(0, whole.data(), whole.size()), size);
    EXPECT_TRUE(whole == plain);
  }
}

// The padding of the last block decides before anything else is read; a
// refusal names the container in the words of the cipher component.
TEST_F(OpenContainerTest, ViewRefusesWhatDoesNotDecrypt) {
  const std::string plain = RandomBytes(5000, 3);
  WriteFile(work_ / "plain", plain);
  SealFile(work_ / "plain", work_ / "good");
  const std::string sealed = ReadFile(work_ / "good");
  WriteFile(work_ / "cut-inside", sealed.substr(0, sealed.size() - 5));
  WriteFile(work_ / "empty", "");
  struct Case {
    const char* label;
    std::string path;
    std::string password;
    std::string error;
  };
  const std::string damaged = "Feil passord, eller filen er skadet: ";
  const Case cases[] = {
      {"wrong password", work_ / "good", "PW", damaged + (work_ / "good")},
      {"cut inside a block", work_ / "cut-inside", "pw", damaged + (work_ / "cut-inside")},
      {"empty file", work_ / "empty", "pw", damaged + (work_ / "empty")},
      {"missing file", work_ / "missing", "pw", "Finner ikke filen " + (work_ / "missing")},
      {"a folder", work_.path(), "pw", "Kan ikke lese filen " + work_.path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    try {
      OpenView(c.path, c.password);
    } catch (const crypto::ECryptoError& refusal) {
      error = refusal.what();
    }
    EXPECT_EQ(error, c.error);
  }
}

// `openssl enc` is the reference: what it seals, the view reads.
TEST_F(OpenContainerTest, ViewReadsWhatOpenSslSeals) {
  LOMRE_SKIP_LINUX_PEER();
  if (!testing_support::HaveProgram("openssl")) GTEST_SKIP() << "openssl missing";
  const std::string plain = RandomBytes(100003, 8);
  WriteFile(work_ / "plain", plain);
  testing_support::SealWithOpenssl(work_ / "plain", work_ / "sealed");
  ASSERT_FALSE(HasFailure());
  std::unique_ptr<interfaces::IByteSource> view;
  ASSERT_NO_THROW(view = OpenView(work_ / "sealed"));
  std::string whole(plain.size(), '\0');
  EXPECT_EQ(view->ReadAt(0, whole.data(), whole.size()), plain.size());
  EXPECT_TRUE(whole == plain);
}

// ---------------------------------------------------------------- all or nothing

// Any entry that fails leaves the target folder byte for byte, mode and
// time as it was, old files of the same names included, in batch and in
// the window alike.
TEST_F(OpenContainerTest, AnyFailureLeavesTheFolderAsItWas) {
  const std::string big = RandomBytes(300000, 4);
  struct Case {
    const char* label;
    std::string container;
    std::function<void(const std::string& folder)> prepare;
    std::string detail;  // what batch reports; the window shows the same
  };
  const std::string notExtracted = "Disse filene ble ikke pakket ut:\n\rb.txt";
  const Case cases[] = {
      {"last entry damaged",
       Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.bin", big}}, true),
       {},
       kDamaged},
      {"entry in a method not decoded",
       Seal({{"a.txt", "new a"}, {"b.txt", "new b", 12}, {"c.txt", "new c"}}),
       {},
       kDamaged},
      {"second target read-only",
       Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}),
       [](const std::string& folder) { ::chmod((folder + "/b.txt").c_str(), 0444); }, notExtracted},
      {"second target a folder", Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}),
       [](const std::string& folder) {
         std::filesystem::remove(folder + "/b.txt");
         std::filesystem::create_directory(folder + "/b.txt");
         WriteFile(folder + "/b.txt/inside", "inside");
       },
       notExtracted},
  };
  for (const bool interactive : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (interactive ? " (window)" : " (batch)"));
      const std::string folder = OldFolder();
      if (c.prepare) {
        c.prepare(folder);
      }
      const auto before = SnapshotOf(folder);
      FakePrompts prompts;
      prompts.answers = {interfaces::MessageAnswer::Yes};
      JobServices services;
      services.prompts = &prompts;
      const JobResult result =
          jobs::DecryptToFolder("pw", c.container, folder, interactive, services);
      EXPECT_EQ(result.outcome, JobOutcome::Failed);
      EXPECT_EQ(result.detail, c.detail);
      EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
      if (interactive) {
        EXPECT_EQ(prompts.Messages(), std::vector<std::string>{c.detail});
      } else {
        EXPECT_TRUE(prompts.shown.empty());
      }
    }
  }
}

// A link at a target is replaced, never followed, also by the read-only
// test: the file it points at stays as it was.
TEST_F(OpenContainerTest, LinkAtATargetIsReplaced) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
  const std::string container = Seal({{"a.txt", "new a"}, {"b.txt", "new b"}});
  const std::string elsewhere = work_ / "elsewhere.txt";
  WriteFile(elsewhere, "do not touch");
  ::chmod(elsewhere.c_str(), 0444);
  const std::string folder = work_ / "out";
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(elsewhere, folder + "/a.txt");
  std::filesystem::create_symlink(work_ / "nowhere", folder + "/b.txt");
  const JobResult result = jobs::DecryptToFolder("pw", container, folder, false);
  EXPECT_EQ(result.outcome, JobOutcome::Done) << result.detail;
  EXPECT_FALSE(std::filesystem::is_symlink(folder + "/a.txt"));
  EXPECT_EQ(ReadFile(folder + "/a.txt"), "new a");
  EXPECT_EQ(ReadFile(folder + "/b.txt"), "new b");
  EXPECT_EQ(ReadFile(elsewhere), "do not touch");
  struct stat st {};
  ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444U);
  EXPECT_FALSE(std::filesystem::exists(work_ / "nowhere"));
}

// The window reads the directory, asks about existing files, and only then
// decodes the entries: for damaged data the question comes first, and No
// stops before anything is decoded.
TEST_F(OpenContainerTest, WindowAsksBeforeItFindsDamagedData) {
  const std::string container = Seal({{"a.txt", "new a"}, {"b.bin", RandomBytes(200000, 5)}}, true);
  for (const interfaces::MessageAnswer answer :
       {interfaces::MessageAnswer::Yes, interfaces::MessageAnswer::No}) {
    SCOPED_TRACE(answer == interfaces::MessageAnswer::Yes ? "yes" : "no");
    const std::string folder = OldFolder();
    const auto before = SnapshotOf(folder);
    FakePrompts prompts;
    prompts.answers = {answer};
    JobServices services;
    services.prompts = &prompts;
    const JobResult result = jobs::DecryptToFolder("pw", container, folder, true, services);
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_TRUE(prompts.shown[0].box);
    EXPECT_EQ(prompts.shown[0].text, "Overskrive gamle filer?");
    EXPECT_EQ(prompts.shown[0].caption, "Filen(e) finnes fra før");
    if (answer == interfaces::MessageAnswer::Yes) {
      EXPECT_EQ(result.outcome, JobOutcome::Failed);
      EXPECT_EQ(prompts.Messages(), std::vector<std::string>{kDamaged});
    } else {
      EXPECT_EQ(result.outcome, JobOutcome::Stopped);
      EXPECT_TRUE(prompts.Messages().empty());
    }
    EXPECT_EQ(prompts.shown.size(), answer == interfaces::MessageAnswer::Yes ? 2U : 1U);
    EXPECT_TRUE(SnapshotOf(folder) == before);
  }
}

// The files and the outcome are the same whatever the number of threads.
TEST_F(OpenContainerTest, ThreadCountChangesNothing) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 300; ++i) {
    entries.push_back(
        {"f" + std::to_string(i) + ".txt",
         std::string(static_cast<std::size_t>(i) * 37, static_cast<char>('a' + i % 26)) +
             RandomBytes(static_cast<std::size_t>(i % 7) * 500, static_cast<std::uint32_t>(i)),
         i % 3 == 0 ? 0 : 8});
  }
  entries.push_back({"large.bin", RandomBytes(3 << 20, 77)});
  entries.push_back({"after.txt", "after"});
  const std::string good = Seal(entries);
  const std::string damaged = Seal(entries, true);
  const testing_support::ScopedEnv threadCount("LOMRE_THREADS", std::nullopt);
  std::optional<testing_support::FolderSnapshot> first;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    threadCount.Set(threads);
    const std::string folder = work_ / (std::string("threads") + threads);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(jobs::DecryptToFolder("pw", good, folder, false).outcome, JobOutcome::Done);
    const auto got = SnapshotOf(folder);
    EXPECT_EQ(got.size(), entries.size());
    if (first) {
      EXPECT_TRUE(got == *first);
    } else {
      first = got;
    }
    EXPECT_EQ(ReadFile(folder + "/f299.txt"), entries[299].bytes);
    const std::string untouched = OldFolder();
    const auto before = SnapshotOf(untouched);
    const JobResult result = jobs::DecryptToFolder("pw", damaged, untouched, false);
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.detail, kDamaged);
    EXPECT_TRUE(SnapshotOf(untouched) == before);
  }
}

}  // namespace
