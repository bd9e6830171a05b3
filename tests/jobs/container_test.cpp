// The container's cipher set-up and its file names.
#include "jobs/container.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ctime>
#include <string>

#include "crypto/openssl_crypt.h"
#include "test_support.h"

using testing_support::HaveProgram;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::unique_ptr<crypto::CryptComponent> ContainerCrypt(const std::string& password) {
  auto crypt = crypto::CreateCryptComponent();
  EXPECT_NE(crypt, nullptr);
  jobs::SetUpContainerCipher(*crypt, password);
  return crypt;
}

TEST(ContainerTest, SetUpMatchesOpenSslEnc) {
  if (!HaveProgram("openssl")) GTEST_SKIP() << "openssl not installed";
  TempDir dir;
  const std::string plain = RandomBytes(777, 3);
  WriteFile(dir / "plain", plain);
  ASSERT_EQ(ContainerCrypt("hemmelig")->EncryptFileToFile(dir / "plain", dir / "sealed"), 1);
  const auto peer = RunProcess(
      {"openssl", "enc", "-d", "-aes-256-cbc", "-K", testing_support::Sha256Hex("hemmelig"), "-iv",
       testing_support::kContainerIvHex, "-in", dir / "sealed", "-out", dir / "back"});
  ASSERT_EQ(peer.exitCode, 0) << peer.err;
  EXPECT_TRUE(ReadFile(dir / "back") == plain);
}

TEST(ContainerTest, Names) {
  struct Case {
    const char* folder;
    const char* source;
    int year, month, day, hour, minute, second;
    const char* name;
  };
  const Case cases[] = {
      {"/ut", "/home/a/rapport.pdf", 2024, 1, 31, 14, 5, 9,
       "/ut/rapport.pdf_2024.01.31.14.05.09.orvlomre"},
      {"/a folder", "notes", 1999, 12, 1, 0, 0, 0, "/a folder/notes_1999.12.01.00.00.00.orvlomre"},
      {"/x", "/d/Søknad.txt", 2030, 6, 7, 23, 59, 58, "/x/Søknad.txt_2030.06.07.23.59.58.orvlomre"},
  };
  for (const auto& c : cases) {
    std::tm time{};
    time.tm_year = c.year - 1900;
    time.tm_mon = c.month - 1;
    time.tm_mday = c.day;
    time.tm_hour = c.hour;
    time.tm_min = c.minute;
    time.tm_sec = c.second;
    EXPECT_EQ(jobs::ContainerName(c.folder, c.source, time), c.name);
  }
}

}  // namespace
