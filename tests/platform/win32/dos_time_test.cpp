// DOS date and time words by Windows' own time zone rules: the same words and
// moments as the other builds give in the same zone.
#include "platform/dos_time.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/local_time.h"

namespace {

using platform::DosDateTimeToUnix;
using platform::kInvalidDosDateTime;
using platform::UnixToDosDateTime;

constexpr std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16) |
         static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
}

// A moment and its DOS word in one zone; `exact` when the word names the
// moment itself (an even second), so it converts back to it.
struct Moment {
  const char* name;
  std::int64_t unixSeconds;
  std::uint32_t dos;
};

void ExpectBothWays(const Moment& m) {
  SCOPED_TRACE(m.name);
  EXPECT_EQ(UnixToDosDateTime(m.unixSeconds), m.dos);
  if (m.dos != kInvalidDosDateTime) {
    EXPECT_EQ(DosDateTimeToUnix(m.dos), m.unixSeconds - (m.unixSeconds % 2));
  }
}

// The zone this process runs in, as Windows gives it.
TIME_ZONE_INFORMATION Zone() {
  TIME_ZONE_INFORMATION zone{};
  ::GetTimeZoneInformation(&zone);
  return zone;
}

bool ZoneIsUtc() {
  const TIME_ZONE_INFORMATION zone = Zone();
  return zone.Bias == 0 && (zone.DaylightDate.wMonth == 0 || zone.DaylightBias == 0);
}

// Central European time: one hour east, summer time one more.
bool ZoneIsCentralEuropean() {
  const TIME_ZONE_INFORMATION zone = Zone();
  return zone.Bias == -60 && zone.DaylightDate.wMonth != 0 && zone.DaylightBias == -60;
}

TEST(Win32DosTime, UtcTableBothWays) {
  if (!ZoneIsUtc()) {
    GTEST_SKIP() << "the time zone is not UTC (Wine takes it from TZ; ctest runs with TZ=UTC)";
  }
  const Moment moments[] = {
      {"first DOS second", 315532800, Dos(1980, 1, 1, 0, 0, 0)},
      {"one second before 1980", 315532799, kInvalidDosDateTime},
      {"the epoch", 0, kInvalidDosDateTime},
      {"before the epoch", -1, kInvalidDosDateTime},
      {"an odd second rounds down", 1718446831, Dos(2024, 6, 15, 10, 20, 30)},
      {"leap day", 1709164800, Dos(2024, 2, 29, 0, 0, 0)},
      {"last DOS second", 4354819199, Dos(2107, 12, 31, 23, 59, 58)},
      {"one second after 2107", 4354819200, kInvalidDosDateTime},
      {"far past", INT64_MIN, kInvalidDosDateTime},
      {"far future", INT64_MAX, kInvalidDosDateTime},
  };
  for (const Moment& m : moments) {
    ExpectBothWays(m);
  }
  const std::optional<std::tm> local = platform::LocalTimeOf(1718446831);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->tm_wday, 6);  // a Saturday
  EXPECT_EQ(local->tm_yday, 166);
  EXPECT_EQ(local->tm_isdst, 0);
}

TEST(Win32DosTime, InvalidWordsGiveNothing) {
  for (const std::uint32_t word :
       {kInvalidDosDateTime, Dos(2024, 0, 1, 0, 0, 0), Dos(2024, 13, 1, 0, 0, 0),
        Dos(2024, 1, 0, 0, 0, 0), Dos(2023, 2, 29, 0, 0, 0), Dos(2024, 1, 1, 24, 0, 0),
        Dos(2024, 1, 1, 0, 60, 0), Dos(2024, 1, 1, 0, 0, 60), std::uint32_t{0}}) {
    EXPECT_FALSE(DosDateTimeToUnix(word)) << std::hex << word;
  }
}

// The Oslo table, summer time's ends included. Wine takes a process's zone
// from TZ when the process starts (ctest runs this once more with
// TZ=Europe/Oslo); Windows from its own settings.
TEST(Win32DosTimeInOslo, TableBothWays) {
  if (!ZoneIsCentralEuropean()) {
    GTEST_SKIP() << "the time zone is not Central European (under Wine: TZ=Europe/Oslo)";
  }
  const Moment moments[] = {
      {"summer time, odd second", 1718446831, Dos(2024, 6, 15, 12, 20, 30)},
      {"winter time", 1704067200, Dos(2024, 1, 1, 1, 0, 0)},
      {"first DOS second", 315529200, Dos(1980, 1, 1, 0, 0, 0)},
      {"one second before 1980", 315529199, kInvalidDosDateTime},
      {"leap day", 1709161200, Dos(2024, 2, 29, 0, 0, 0)},
      {"last DOS second", 4354815599, Dos(2107, 12, 31, 23, 59, 58)},
      {"one second after 2107", 4354815600, kInvalidDosDateTime},
      {"the first second of summer time", 1711846800, Dos(2024, 3, 31, 3, 0, 0)},
  };
  for (const Moment& m : moments) {
    ExpectBothWays(m);
  }
  // The last second of summer time names a local time that comes twice. A
  // local time that summer time skips, and one it names twice, are read as
  // winter time, as the C library's mktime reads them.
  EXPECT_EQ(UnixToDosDateTime(1729990799), Dos(2024, 10, 27, 2, 59, 58));
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 10, 27, 2, 59, 58)), 1729994398);
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 3, 31, 2, 30, 0)), 1711848600);
  EXPECT_EQ(DosDateTimeToUnix(Dos(2024, 10, 27, 2, 30, 0)), 1729992600);
  EXPECT_EQ(platform::LocalTimeOf(1718446831)->tm_isdst, 1);
  EXPECT_EQ(platform::LocalTimeOf(1704067200)->tm_isdst, 0);
}

}  // namespace
