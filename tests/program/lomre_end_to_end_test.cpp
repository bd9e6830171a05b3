// The console build run as a real process: round trips, the public tools
// reading and writing the same containers, failures and their exit codes,
// full disks, and runs side by side. Every run gets its own temporary folder,
// which must be empty again afterwards.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "lomre_fixture.h"
#include "peer_archives.h"
#include "platform/file_system.h"
#include "platform_skips.h"
#include "system_values.h"
#include "test_support.h"
#include "tmpdir_test.h"

using testing_support::BuiltProgram;
using testing_support::HaveProgram;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunShell;
using testing_support::WriteFile;

namespace {

using lomre_tests::Concat;
using lomre_tests::LomreTest;
using lomre_tests::Quote;

bool Exists(const std::string& path) {
  return std::filesystem::exists(testing_support::PathOf(path));
}

struct Stat {
  std::time_t mtime = 0;
  bool readOnly = false;
};
Stat StatOf(const std::string& path) {
  // Where files have no mode bits, their read-only attribute.
  const auto mode = testing_support::ModeBitsOf(path);
  return {static_cast<std::time_t>(testing_support::LastWriteSecondsOf(path)),
          mode ? (*mode & 0200) == 0 : platform::IsReadOnly(path)};
}

void SetMtime(const std::string& path, std::time_t when) {
  ASSERT_TRUE(testing_support::SetLastWriteTime(path, when));
}

struct SourceFile {
  std::string path;  // relative to the source folder
  std::string bytes;
  bool readOnly = false;
};

TEST_F(LomreTest, RoundTrips) {
  struct Case {
    const char* label;
    std::vector<SourceFile> files;
  };
  const Case cases[] = {
      {"one file", {{"rapport.pdf", RandomBytes(70000, 5)}}},
      {"several files", {{"a.txt", "alpha\n"}, {"b.bin", RandomBytes(4096, 6)}, {"c.txt", "c"}}},
      {"empty files", {{"empty1", ""}, {"empty2", ""}}},
      {"names beyond ASCII",
       {{"Søknad.txt", "søknad"}, {"\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.txt", "omega"}}},
      {"read-only source", {{"locked.txt", "do not touch", true}, {"open.txt", "fine"}}},
      {"folder with spaces", {{"my folder/report v2.txt", std::string(50000, 'x')}}},
  };
  const std::time_t when = 1600000000;  // September 2020, an even second
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string src = work_ / ("src " + std::to_string(round));
    const std::string out = work_ / ("out " + std::to_string(round));
    const std::string container = work_ / ("sealed " + std::to_string(round++) + ".orvlomre");
    std::string list;
    for (const auto& file : c.files) {
      const std::string path = src + "/" + file.path;
      std::filesystem::create_directories(testing_support::PathOf(path).parent_path());
      WriteFile(path, file.bytes);
      SetMtime(path, when);
      if (file.readOnly) {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      }
      list += (list.empty() ? "" : ";") + path;
    }
    const ProcessResult sealed = Encrypt("pw", list, container);
    ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;
    EXPECT_EQ(sealed.out + sealed.err, "");
    const ProcessResult opened = Decrypt("pw", container, out);
    ASSERT_EQ(opened.exitCode, 0) << opened.out << opened.err;
    EXPECT_EQ(opened.out + opened.err, "");
    for (const auto& file : c.files) {
      const std::string back =
          out + "/" + testing_support::Utf8Of(testing_support::PathOf(file.path).filename());
      ASSERT_TRUE(Exists(back)) << back;
      EXPECT_TRUE(ReadFile(back) == file.bytes) << back;
      const Stat st = StatOf(back);
      EXPECT_LE(std::abs(static_cast<long>(st.mtime - when)), 2L) << back;
      EXPECT_EQ(st.readOnly, file.readOnly) << back;
    }
    EXPECT_EQ(ListFolder(out).size(), c.files.size());
  }
}

TEST_F(LomreTest, LargeFileRoundTrip_Slow) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh");
  // 200 MiB: random stretches between long runs of zeros, so the chunks of
  // both the cipher and the archive see varied data.
  const std::string big = work_ / "big.bin";
  const ProcessResult made = RunShell("set -e; : > " + Quote(big) +
                                      "; for i in 1 2 3 4; do head -c 10485760 /dev/urandom >> " +
                                      Quote(big) + "; head -c 41943040 /dev/zero >> " + Quote(big) +
                                      "; done; truncate -s 209715200 " + Quote(big));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_EQ(Encrypt("large", big, work_ / "big.orvlomre").exitCode, 0);
  ASSERT_EQ(Decrypt("large", work_ / "big.orvlomre", work_ / "out").exitCode, 0);
  const ProcessResult same = RunProcess({"cmp", big, work_ / "out/big.bin"});
  EXPECT_EQ(same.exitCode, 0) << same.out;
}

struct PasswordCase {
  const char* label;
  const char* password;     // as typed (UTF-8)
  const char* printfBytes;  // the bytes it is hashed as
};
const PasswordCase kPasswords[] = {
    {"ascii", "hemmelig", "hemmelig"},
    {"Windows-1252",
     "blå"
     "bær-ø",
     "bl\\345b\\346r-\\370"},
    {"outside Windows-1252", "\xce\xa9mega-ø", "\\316\\251mega-\\303\\270"},
};

// A container is AES-256-CBC of a ZIP archive under SHA-256 of the password
// and the fixed vector: `openssl enc` and `unzip` read it.
TEST_F(LomreTest, PublicToolsOpenAContainer) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("openssl") || !HaveProgram("unzip")) GTEST_SKIP() << "openssl/unzip missing";
  WriteFile(work_ / "a.txt", "alpha\n");
  WriteFile(work_ / "b.bin", RandomBytes(10000, 9));
  for (const auto& p : kPasswords) {
    SCOPED_TRACE(p.label);
    const std::string container = work_ / "c.orvlomre";
    ASSERT_EQ(Encrypt(p.password, (work_ / "a.txt") + ";" + (work_ / "b.bin"), container).exitCode,
              0);
    const ProcessResult dec =
        RunProcess({"openssl", "enc", "-d", "-aes-256-cbc", "-K", KeyHex(p.printfBytes), "-iv",
                    testing_support::kContainerIvHex, "-in", container, "-out", work_ / "c.zip"});
    ASSERT_EQ(dec.exitCode, 0) << dec.err;
    const ProcessResult test = RunProcess({"unzip", "-t", work_ / "c.zip"});
    EXPECT_EQ(test.exitCode, 0) << test.out;
    EXPECT_EQ(RunProcess({"unzip", "-p", work_ / "c.zip", "a.txt"}).out, "alpha\n");
  }
}

// And the other way: a ZIP archive made by Info-ZIP and sealed by
// `openssl enc` opens with lomre.
TEST_F(LomreTest, OpensWhatPublicToolsSeal) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("openssl") || !HaveProgram("zip")) GTEST_SKIP() << "openssl/zip missing";
  WriteFile(work_ / "x.txt", std::string(20000, 'x'));
  WriteFile(work_ / "y.bin", RandomBytes(5000, 4));
  const ProcessResult zipped =
      RunProcess({"zip", "-6", "-q", "-j", work_ / "in.zip", work_ / "x.txt", work_ / "y.bin"});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
  int round = 0;
  for (const auto& p : kPasswords) {
    SCOPED_TRACE(p.label);
    const std::string container = work_ / "theirs.orvlomre";
    const ProcessResult enc =
        RunProcess({"openssl", "enc", "-aes-256-cbc", "-K", KeyHex(p.printfBytes), "-iv",
                    testing_support::kContainerIvHex, "-in", work_ / "in.zip", "-out", container});
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    const std::string out = work_ / ("out" + std::to_string(round++));
    const ProcessResult opened = Decrypt(p.password, container, out);
    ASSERT_EQ(opened.exitCode, 0) << opened.out << opened.err;
    EXPECT_EQ(ReadFile(out + "/x.txt"), std::string(20000, 'x'));
    EXPECT_TRUE(ReadFile(out + "/y.bin") == RandomBytes(5000, 4));
  }
}

// The library offers no AES, SHA-256 or MD5 (only its base provider is
// loaded): exit code 3, nothing written.
TEST_F(LomreTest, CipherUnavailableExitsWithThree) {
  // The Windows build ciphers with CNG, part of the system: no setting of
  // the process takes its AES or hashes away.
  LOMRE_SKIP_ON_WINDOWS("an OpenSSL whose providers a configuration file chooses");
  WriteFile(work_ / "a.txt", "alpha");
  ASSERT_EQ(Encrypt("pw", work_ / "a.txt", work_ / "good.orvlomre").exitCode, 0);
  WriteFile(work_ / "openssl.cnf",
            "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
            "[provider_sect]\nbase = base_sect\n[base_sect]\nactivate = 1\n");
  ProcessOptions options = Options();
  options.extraEnv.push_back("OPENSSL_CONF=" + (work_ / "openssl.cnf"));
  const ProcessResult sealed = Lomre({"-encrypt", "-password=pw", "-files=" + (work_ / "a.txt"),
                                      "-to_file=" + (work_ / "new.orvlomre")},
                                     options);
  EXPECT_EQ(sealed.exitCode, 3) << sealed.out << sealed.err;
  EXPECT_EQ(sealed.out, "");
  EXPECT_EQ(sealed.err, "lomre: cannot seal: the cipher component cannot be created\r\n");
  EXPECT_FALSE(Exists(work_ / "new.orvlomre"));
  const ProcessResult opened =
      Lomre({"-decrypt", "-password=pw", "-file=" + (work_ / "good.orvlomre"),
             "-to_folder=" + (work_ / "out")},
            options);
  EXPECT_EQ(opened.exitCode, 3) << opened.out << opened.err;
  EXPECT_FALSE(Exists(work_ / "out"));
}

TEST_F(LomreTest, DecryptFailuresExitWithTwo) {
  LOMRE_SKIP_LINUX_PEER();
  WriteFile(work_ / "a.txt", RandomBytes(2000, 2));
  ASSERT_EQ(Encrypt("pw", work_ / "a.txt", work_ / "good.orvlomre").exitCode, 0);
  const std::string good = ReadFile(work_ / "good.orvlomre");
  WriteFile(work_ / "cut.orvlomre", good.substr(0, good.size() - 7));
  WriteFile(work_ / "flipped.orvlomre", [&] {
    std::string bytes = good;
    bytes[40] = static_cast<char>(bytes[40] ^ 0x55);
    return bytes;
  }());
  // An archive with no entries, sealed by openssl.
  WriteFile(work_ / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  testing_support::SealWithOpenssl(work_ / "empty.zip", work_ / "empty.orvlomre");
  ASSERT_FALSE(HasFailure());
  struct Case {
    const char* label;
    std::string container;
    std::string password;
  };
  const Case cases[] = {
      {"wrong password", work_ / "good.orvlomre", "PW"},
      {"truncated", work_ / "cut.orvlomre", "pw"},
      {"damaged", work_ / "flipped.orvlomre", "pw"},
      {"archive without entries", work_ / "empty.orvlomre", "pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProcessResult r = Decrypt(c.password, c.container, work_ / "out");
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(work_ / "out")) << "something was extracted";
  }
}

// A failed encryption writes no container and leaves an existing one as it
// was; batch replaces existing files when decrypting, without asking.
TEST_F(LomreTest, FailedEncryptionKeepsTheOldContainer) {
  std::filesystem::create_directories(work_ / "one");
  std::filesystem::create_directories(work_ / "two");
  WriteFile(work_ / "one/same.txt", "1");
  WriteFile(work_ / "two/same.txt", "2");
  WriteFile(work_ / "target.orvlomre", "older container");
  const ProcessResult r = Encrypt("pw", (work_ / "one/same.txt") + ";" + (work_ / "two/same.txt"),
                                  work_ / "target.orvlomre");
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_EQ(ReadFile(work_ / "target.orvlomre"), "older container");
  EXPECT_EQ(ListFolder(work_.path()), (std::vector<std::string>{"one", "target.orvlomre", "two"}));

  ASSERT_EQ(Encrypt("pw", work_ / "one/same.txt", work_ / "target.orvlomre").exitCode, 0);
  ASSERT_EQ(Decrypt("pw", work_ / "target.orvlomre", work_ / "two").exitCode, 0);
  EXPECT_EQ(ReadFile(work_ / "two/same.txt"), "1");
}

TEST_F(LomreTest, EmptyTargetFolderIsTheWorkingFolder) {
  WriteFile(work_ / "a.txt", "alpha");
  ASSERT_EQ(Encrypt("pw", work_ / "a.txt", work_ / "c.orvlomre").exitCode, 0);
  std::filesystem::create_directories(work_ / "cwd");
  ProcessOptions options = Options();
  options.workingDir = work_ / "cwd";
  const ProcessResult r = Lomre(
      {"-decrypt", "-password=pw", "-file=" + (work_ / "c.orvlomre"), "-to_folder="}, options);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(work_ / "cwd/a.txt"), "alpha");
}

// A disk that fills up (a file-size limit, with the signal ignored so the
// write fails instead of killing the process) fails the run and loses
// nothing: no container, earlier files intact, no temporary file anywhere.
TEST_F(LomreTest, FullDiskLosesNothing) {
  LOMRE_SKIP_ON_WINDOWS("/bin/sh and prlimit");
  if (!HaveProgram("prlimit")) GTEST_SKIP() << "prlimit missing";
  const auto limited = [&](const std::string& args) {
    return RunShell(
        "trap '' XFSZ; exec prlimit --fsize=1048576 " + Quote(BuiltProgram("lomre")) + " " + args,
        Options());
  };
  // Encrypting: the archive of 3 MiB of random bytes does not fit.
  WriteFile(work_ / "random.bin", RandomBytes(3 << 20, 3));
  WriteFile(work_ / "sealed.orvlomre", "older container");
  const ProcessResult sealed =
      limited("-encrypt -password=pw " + Quote("-files=" + (work_ / "random.bin")) + " " +
              Quote("-to_file=" + (work_ / "sealed.orvlomre")));
  EXPECT_EQ(sealed.exitCode, 2) << sealed.err;
  EXPECT_EQ(ReadFile(work_ / "sealed.orvlomre"), "older container");
  EXPECT_EQ(ListFolder(work_.path()), (std::vector<std::string>{"random.bin", "sealed.orvlomre"}));

  // Decrypting: the file in the container does not fit. A full disk is an
  // unexpected failure (exit code 1, described on standard error).
  ASSERT_EQ(Encrypt("pw", work_ / "random.bin", work_ / "random.orvlomre").exitCode, 0);
  std::filesystem::create_directories(work_ / "out");
  WriteFile(work_ / "out/random.bin", "older file");
  const ProcessResult opened =
      limited("-decrypt -password=pw " + Quote("-file=" + (work_ / "random.orvlomre")) + " " +
              Quote("-to_folder=" + (work_ / "out")));
  EXPECT_EQ(opened.exitCode, 1) << opened.exitCode << opened.err;
  EXPECT_NE(opened.err, "");
  EXPECT_EQ(ReadFile(work_ / "out/random.bin"), "older file");
  EXPECT_EQ(ListFolder(work_ / "out"), std::vector<std::string>{"random.bin"});

  // Extracting is all or nothing: the archive is small, but its second file
  // unpacks beyond the limit. Neither file is extracted, the old second
  // stays whole, and no temporary file is left.
  WriteFile(work_ / "first.txt", "first");
  WriteFile(work_ / "zeros.bin", std::string(4 << 20, '\0'));
  ASSERT_EQ(
      Encrypt("pw", (work_ / "first.txt") + ";" + (work_ / "zeros.bin"), work_ / "zeros.orvlomre")
          .exitCode,
      0);
  WriteFile(work_ / "out/zeros.bin", "older zeros");
  const ProcessResult extracted =
      limited("-decrypt -password=pw " + Quote("-file=" + (work_ / "zeros.orvlomre")) + " " +
              Quote("-to_folder=" + (work_ / "out")));
  EXPECT_EQ(extracted.exitCode, 1) << extracted.exitCode << extracted.err;
  EXPECT_FALSE(Exists(work_ / "out/first.txt"));
  EXPECT_EQ(ReadFile(work_ / "out/zeros.bin"), "older zeros");
  EXPECT_EQ(ListFolder(work_ / "out"), (std::vector<std::string>{"random.bin", "zeros.bin"}));
}

}  // namespace
