// The cipher component's file routines against what POSIX systems have
// besides: FIFOs and devices where a file is read, signals, and the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "../crypt_instances.h"
#include "crypto/file_copy.h"
#include "test_support.h"

using crypto::DecryptFileToFile;
using crypto::EncryptFileToFile;
using testing_support::ContainerCrypt;
using testing_support::FailureOf;
using testing_support::ListFolder;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A FIFO or device where a file is read is refused at once, never waited on
// (a FIFO without a writer would hold a blocking open for ever). In a child
// with an alarm, so that a wait fails the case instead of holding the suite.
TEST(OpenSslCryptTest, FifoOrDeviceInPlaceOfAFileIsRefusedAtOnce) {
  TempDir dir;
  WriteFile(dir / "plain", "data");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& source : {dir / "fifo", std::string("/dev/zero")}) {
    SCOPED_TRACE(source);
    const int code = testing_support::RunInChild([&] {
      ::alarm(20);
      auto crypt = ContainerCrypt("pw");
      const bool sealRefused = FailureOf([&] {
                                 EncryptFileToFile(*crypt, source, dir / "sealed");
                               }) == "Kan ikke lese filen " + source;
      const bool openRefused = FailureOf([&] {
                                 DecryptFileToFile(*crypt, source, dir / "opened");
                               }) == "Kan ikke lese filen " + source;
      return (sealRefused ? 0 : 1) + (openRefused ? 0 : 2);
    });
    EXPECT_EQ(code, 0) << "1: sealing, 2: opening not refused; " << -SIGALRM << ": it waited";
  }
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"fifo", "plain"}));
}

// The container keeps the usual mode of a new file; the decrypted archive,
// plain data, stays private to its owner.
TEST(OpenSslCryptTest, ModesOfWrittenFiles) {
  TempDir dir;
  WriteFile(dir / "plain", "data");
  const mode_t mask = ::umask(022);
  auto crypt = ContainerCrypt("pw");
  ASSERT_NO_THROW(EncryptFileToFile(*crypt, dir / "plain", dir / "sealed"));
  ASSERT_NO_THROW(DecryptFileToFile(*crypt, dir / "sealed", dir / "opened"));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "sealed").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644U);
  ASSERT_EQ(::stat((dir / "opened").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
}

}  // namespace
