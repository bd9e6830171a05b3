// Tests of DOS date and time conversion.
#include "platform/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "system_values.h"

namespace {

// Windows' own time zone functions never read the TZ that the fixture below
// sets (ctest runs these cases once more with TZ=Europe/Oslo).
#define SKIP_UNLESS_ZONE_IS_OSLO()                                                   \
  do {                                                                               \
    if (!testing_support::LocalZoneIsOslo()) {                                       \
      GTEST_SKIP() << "the time zone is not Central European, and Windows takes it " \
                      "from the system, not from TZ";                                \
    }                                                                                \
  } while (false)

using platform::DosDateTimeToUnix;
using platform::kInvalidDosDateTime;
using platform::UnixToDosDateTime;

// Runs a test in a fixed time zone and puts the old one back afterwards.
class DosTime : public ::testing::Test {
 protected:
  // The old value is copied into a string before TZ is overwritten, because the pointer from
  // getenv may not outlive the change.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    testing_support::SetEnvVar("TZ", "Europe/Oslo");
    // The C library keeps its own zone data, and tzset makes it read TZ again.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      testing_support::SetEnvVar("TZ", saved_->c_str());
    } else {
      // A TZ that was not set is removed again rather than left empty, which the C library would
      // not treat the same way.
      testing_support::SetEnvVar("TZ", std::nullopt);
    }
    tzset();
  }

 private:
  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_;
};

// Packs the date into the high 16 bits and the time into the low 16. 2024-06-15 12:20:30 gives 44
// << 9 | 6 << 5 | 15 = 0x58CF and 12 << 11 | 20 << 5 | 15 = 0x628F, so 0x58CF628F. Nothing is
// checked, which lets the tests below build words with month 13 or hour 24. Seconds are stored
// halved, so an odd one loses its last second.
constexpr std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16) |
         static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
}

TEST_F(DosTime, LocalTimeWithSecondsRoundedDown) {
  SKIP_UNLESS_ZONE_IS_OSLO();
  // 2024-06-15 10:20:31 UTC is 12:20:31 in Oslo (summer time).
  EXPECT_EQ(UnixToDosDateTime(1718446831), Dos(2024, 6, 15, 12, 20, 30));
  // 2024-01-01 00:00:00 UTC is 01:00:00 in Oslo (winter time).
  EXPECT_EQ(UnixToDosDateTime(1704067200), Dos(2024, 1, 1, 1, 0, 0));
}

TEST_F(DosTime, RangeIs1980To2107) {
  SKIP_UNLESS_ZONE_IS_OSLO();
  // 1980-01-01 00:00 local is 1979-12-31 23:00 UTC.
  EXPECT_EQ(UnixToDosDateTime(315529200), Dos(1980, 1, 1, 0, 0, 0));
  // The limit is judged in local time: this is 23:59:59 on the last day of 1979 in Oslo, and the
  // year field counts from 1980.
  EXPECT_EQ(UnixToDosDateTime(315529199), kInvalidDosDateTime);
  EXPECT_EQ(UnixToDosDateTime(0), kInvalidDosDateTime);
  EXPECT_EQ(UnixToDosDateTime(-1), kInvalidDosDateTime);
  // 2107-12-31 23:59:59 local, then one second later.
  EXPECT_EQ(UnixToDosDateTime(4354815599), Dos(2107, 12, 31, 23, 59, 58));
  // The year field has seven bits, so 1980 + 127 = 2107 is the last year it can hold.
  EXPECT_EQ(UnixToDosDateTime(4354815600), kInvalidDosDateTime);
  EXPECT_EQ(UnixToDosDateTime(INT64_MAX), kInvalidDosDateTime);
  EXPECT_EQ(UnixToDosDateTime(INT64_MIN), kInvalidDosDateTime);
}

TEST_F(DosTime, BackToUnixTime) {
  SKIP_UNLESS_ZONE_IS_OSLO();
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 6, 15, 12, 20, 30)), 1718446830);
  EXPECT_EQ(DosDateTimeToUnix(Dos(1980, 1, 1, 0, 0, 0)), 315529200);
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 2, 29, 0, 0, 0)), 1709161200);
}

TEST_F(DosTime, RoundTripToTwoSeconds) {
  SKIP_UNLESS_ZONE_IS_OSLO();
  // The first is the earliest valid time, two are odd, and the last is past the range of a signed
  // 32-bit integer.
  for (std::int64_t t : {315529200LL, 1000000001LL, 1718446831LL, 4000000000LL}) {
    auto back = DosDateTimeToUnix(UnixToDosDateTime(t));
    ASSERT_TRUE(back.has_value()) << t;
    // Oslo's offset is whole minutes, so an odd Unix time is also an odd local second and comes
    // back one lower: 1000000001 as 1000000000.
    EXPECT_EQ(*back, t - (t % 2 == 0 ? 0 : 1)) << t;
  }
}

TEST_F(DosTime, SkippedAndRepeatedHoursReadAsWinterTime) {
  SKIP_UNLESS_ZONE_IS_OSLO();
  // 02:30 does not exist on this day, as the clock jumps from 02:00 to 03:00. Read at UTC+1 it is
  // 01:30 UTC.
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 3, 31, 2, 30, 0)), 1711848600);    // skipped
  // 02:30 comes twice on this day, and the later one, at UTC+1, is chosen.
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 10, 27, 2, 30, 0)), 1729992600);   // twice
  EXPECT_EQ(UnixToDosDateTime(1729990799), Dos(2024, 10, 27, 2, 59, 58));  // last summer second
  // The same word read back lands in the winter hour, so this trip ends 3599 seconds later than it
  // began: an hour less the dropped second.
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 10, 27, 2, 59, 58)), 1729994398);
}

// These words are refused in whatever zone is set, so the test needs no skip.
TEST_F(DosTime, InvalidWordsGiveNothing) {
  EXPECT_FALSE(DosDateTimeToUnix(kInvalidDosDateTime));
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 0, 1, 0, 0, 0)));   // month 0
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 13, 1, 0, 0, 0)));  // month 13
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 1, 0, 0, 0, 0)));   // day 0
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2023, 2, 29, 0, 0, 0)));  // no leap day
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 1, 1, 24, 0, 0)));  // hour 24
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 1, 1, 0, 60, 0)));  // minute 60
  // Second 60 is stored as 30, which the five-bit field can hold, so the value itself has to be
  // checked.
  EXPECT_FALSE(DosDateTimeToUnix(Dos(2024, 1, 1, 0, 0, 60)));  // second 60
  EXPECT_FALSE(DosDateTimeToUnix(0));                          // 1980-00-00
}

}  // namespace
