// The names of containers made from the window.
#include "jobs/container.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "system_values.h"
#include "test_support.h"

namespace {

TEST(ContainerTest, Names) {
  struct Case {
    std::string folder;
    std::string source;
    // Calendar values as a person reads them, with month 1 for January; the loop below turns them
    // into the offsets std::tm uses.
    int year, month, day, hour, minute, second;
    std::string name;
  };
  // The folder and the name are joined by the system's own separator.
  const std::string own = testing_support::kSeparator;
  // The name keeps the source's last path component with its extension, then an underscore and the
  // time. Single digits are padded, so 5 minutes and 9 seconds end in "05.09". "notes" has no
  // folder part to drop.
  std::vector<Case> cases = {
      {"/ut", "/home/a/rapport.pdf", 2024, 1, 31, 14, 5, 9,
       "/ut" + own + "rapport.pdf_2024.01.31.14.05.09.orvlomre"},
      {"/a folder", "notes", 1999, 12, 1, 0, 0, 0,
       "/a folder" + own + "notes_1999.12.01.00.00.00.orvlomre"},
      {"/x", "/d/Søknad.txt", 2030, 6, 7, 23, 59, 58,
       "/x" + own + "Søknad.txt_2030.06.07.23.59.58.orvlomre"},
  };
  if (testing_support::kWindowsPaths) {
    cases.push_back({"C:\\ut", "C:\\home\\rapport.pdf", 2024, 1, 31, 14, 5, 9,
                     "C:\\ut\\rapport.pdf_2024.01.31.14.05.09.orvlomre"});
  }
  for (const auto& c : cases) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and 0.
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
