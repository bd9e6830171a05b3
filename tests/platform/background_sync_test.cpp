// Writeback and syncs of a file along the way: the file's bytes stay as
// written, and a sync that fails is reported by Finish, since the final
// sync may never hear of it.
#include "platform/background_sync.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/file_handle.h"
#include "test_support.h"

namespace {

TEST(BackgroundSyncTest, FileGrowsUnderItAndFinishesClean) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "/growing.bin";
  platform::File file(path, platform::File::Mode::CreateExclusive);
  const std::string piece(std::size_t{1} << 20, 'x');
  {
    platform::BackgroundSync sync(file, std::uint64_t{2} << 20);
    std::uint64_t written = 0;
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(file.Write(piece.data(), piece.size()), piece.size());
      written += piece.size();
      sync.Written(written);
    }
    EXPECT_FALSE(sync.Finish());
    // Asked again after the end: nothing happens, nothing fails.
    sync.Written(written);
    EXPECT_FALSE(sync.Finish());
  }
  EXPECT_EQ(file.Size(), 8 * piece.size());
}

TEST(BackgroundSyncTest, FailedSyncIsReportedByFinish) {
  // A handle that is closed cannot be synced: the system says so, as it
  // would of a writeback that failed.
  platform::File closed;
  platform::BackgroundSync sync(closed, 1);
  sync.Written(4096);
  const std::error_code failure = sync.Finish();
  EXPECT_TRUE(failure);
  EXPECT_EQ(sync.Finish(), failure) << "the failure is kept";
}

TEST(BackgroundSyncTest, NothingWrittenMeansNoThreadAndNoFailure) {
  platform::File closed;
  platform::BackgroundSync sync(closed, 1);
  EXPECT_FALSE(sync.Finish());
}

}  // namespace
