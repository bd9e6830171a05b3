// Peak memory of the real `lomre` on containers whose directories are large
// by design: long names, a million entries, and many entries opened into a
// folder with a long path. Each run's peak resident size is taken from the
// kernel's account of the finished child (getrusage of a waiting parent).
// A build with the address sanitizer keeps freed memory in quarantine and
// shadows all of it, so there the cases skip: they run in the release build.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "peer_archives.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::ProcessResult;
using testing_support::RunShell;
using testing_support::TempDir;

namespace {

constexpr long long kMostKiB = 64 * 1024;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class MemoryBoundCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LOMRE_SKIP_LINUX_PEER();
    if (testing_support::kSanitized) {
      GTEST_SKIP() << "peak memory means nothing under the address sanitizer";
    }
  }

  // Writes an archive with Python's zipfile: `body` is Python that adds to
  // the open ZipFile `z`. Sealed under "pw" into `container`.
  void MakeContainer(const std::string& body, const std::string& container) {
    const std::string zip = dir_ / "made.zip";
    const std::string script =
        "import zipfile\n"
        "with zipfile.ZipFile('" +
        zip + "', 'w', zipfile.ZIP_STORED, allowZip64=True) as z:\n" + body;
    testing_support::WriteFile(dir_ / "make.py", script);
    const ProcessResult made = RunShell("python3 " + Quoted(dir_ / "make.py"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    testing_support::SealWithOpenssl(zip, container);
    std::filesystem::remove(zip);
  }

  // A Zip64 container of a million empty files, f0000000 to f0999999.
  std::string MakeMillionEmptyFiles() {
    const std::string container = dir_ / "million.orvlomre";
    MakeContainer(
        "    for i in range(1000000):\n"
        "        z.writestr(zipfile.ZipInfo('f%07d' % i, (2020, 1, 1, 0, 0, 0)), b'')\n",
        container);
    return container;
  }

  // Runs lomre with `args`, its output thrown away, and gives its exit code
  // and peak resident size in KiB.
  std::pair<int, long long> PeakOf(const std::vector<std::string>& args) {
    std::string command = Quoted(BuiltProgram("lomre"));
    for (const auto& arg : args) {
      command += " " + Quoted(arg);
    }
    const std::string script =
        "import resource, subprocess, sys\n"
        "code = subprocess.call(sys.argv[1], shell=True, stdout=subprocess.DEVNULL)\n"
        "print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n";
    testing_support::WriteFile(dir_ / "peak.py", script);
    const ProcessResult r = RunShell("python3 " + Quoted(dir_ / "peak.py") + " " + Quoted(command));
    int code = -1;
    long long kib = -1;
    if (std::sscanf(r.out.c_str(), "%d %lld", &code, &kib) != 2) {
      ADD_FAILURE() << r.out << r.err;
    }
    return {code, kib};
  }

  void ExpectBounded(const std::vector<std::string>& args, int exitCode) {
    const auto [code, kib] = PeakOf(args);
    EXPECT_EQ(code, exitCode) << args[0];
    EXPECT_GT(kib, 0) << args[0];
    EXPECT_LT(kib, kMostKiB) << args[0] << ": peak " << kib << " KiB";
  }

  TempDir dir_;
};

// 1,500 file names of 65,535 bytes: a directory of 98 MB. Too long to be
// created, so the open is refused, naming them.
TEST_F(MemoryBoundCliTest, LongNamesSlow) {
  const std::string container = dir_ / "long.orvlomre";
  MakeContainer(
      "    for i in range(1500):\n"
      "        z.writestr(zipfile.ZipInfo('%05d' % i + 'n' * 65530, (2020, 1, 1, 0, 0, 0)), "
      "b'')\n",
      container);
  ASSERT_FALSE(HasFailure());
  ExpectBounded({"-list", "-password=pw", "-file=" + container}, 0);
  ExpectBounded({"-test", "-password=pw", "-file=" + container}, 0);
  ExpectBounded({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + (dir_ / "out")},
                2);
}

// A Zip64 directory of a million empty files, listed and checked whole.
TEST_F(MemoryBoundCliTest, MillionEntriesSlow) {
  const std::string container = MakeMillionEmptyFiles();
  ASSERT_FALSE(HasFailure());
  ExpectBounded({"-list", "-password=pw", "-file=" + container}, 0);
  ExpectBounded({"-test", "-password=pw", "-file=" + container}, 0);
}

// A million empty files of as many names opened into a folder: all of them
// staged as temporary files at once before any is put in place, so what is
// held of each staged file, and of each file the install step placed, is
// what counts here.
TEST_F(MemoryBoundCliTest, MillionDifferentNamesOpened_Slow) {
  const std::string container = MakeMillionEmptyFiles();
  ASSERT_FALSE(HasFailure());
  const std::string folder = dir_ / "out";
  std::filesystem::create_directory(folder);
  ExpectBounded({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder}, 0);
  std::size_t files = 0;
  std::size_t others = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    const bool expected = name.size() == 8 && name[0] == 'f';
    (expected ? files : others) += 1;
  }
  EXPECT_EQ(files, 1000000U);
  EXPECT_EQ(others, 0U);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "f0999999"));
}

// 65,535 entries opened into a folder whose path is 3,000 characters long:
// every temporary file is registered for an interrupt without its own copy
// of the path.
TEST_F(MemoryBoundCliTest, ManyEntriesUnderALongPathSlow) {
  const std::string container = dir_ / "many.orvlomre";
  MakeContainer(
      "    for i in range(65535):\n"
      "        z.writestr(zipfile.ZipInfo('f%05d' % i, (2020, 1, 1, 0, 0, 0)), b'x')\n",
      container);
  ASSERT_FALSE(HasFailure());
  std::string folder = dir_ / "o";
  while (folder.size() < 3000) {
    folder += "/" + std::string(99, 'd');
  }
  std::filesystem::create_directories(folder);
  ExpectBounded({"-list", "-password=pw", "-file=" + container}, 0);
  ExpectBounded({"-test", "-password=pw", "-file=" + container}, 0);
  ExpectBounded({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder}, 0);
  EXPECT_EQ(testing_support::ListFolder(folder).size(), 65535U);
}

}  // namespace
