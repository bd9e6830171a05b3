// What the window decides without a display: the field a drop fills, the
// progress bar's figures, and where a window goes on its screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/progress_figures.h"
#include "jobs/window_drops.h"
#include "jobs/window_layout.h"
#include "test_support.h"

namespace {

using jobs::DropField;
using jobs::DropGroup;
using testing_support::TempDir;
using testing_support::WriteFile;

// For a single file the drop's group is ignored: the plain file fills FileToEncrypt even over
// Decrypt, and the sealed one EncryptedFile even over Encrypt. For a folder the group decides, and
// without a group no field is filled.
TEST(WindowDropsTest, EachKindOfDropFillsItsField) {
  TempDir dir;
  const std::string plain = dir / "notat.txt";
  const std::string sealed = dir / "notat.txt_2024.03.07.09.05.03.OrvLomre";
  const std::string folder = dir / "mappe";
  WriteFile(plain, "a");
  WriteFile(sealed, "b");
  ASSERT_EQ(testing_support::MakeFolder(folder), 0);
  const std::string gone = dir / "borte.txt";
  // A folder whose name ends like a container's must still count as a folder, so the rows below
  // expect EncryptToFolder for it, not EncryptedFile.
  const std::string folderNamedLikeAContainer = dir / "mappe.orvlomre";
  ASSERT_EQ(testing_support::MakeFolder(folderNamedLikeAContainer), 0);
  struct Case {
    std::vector<std::string> paths;
    bool onlyLocal;
    DropGroup group;
    DropField field;
  };
  // Two paths give None although each alone would fill a field, and so does a path that does not
  // exist. A drop that is not only local is refused even when its one path is a plain file.
  const Case cases[] = {
      {{plain}, true, DropGroup::Decrypt, DropField::FileToEncrypt},
      {{plain}, true, DropGroup::None, DropField::FileToEncrypt},
      {{sealed}, true, DropGroup::Encrypt, DropField::EncryptedFile},
      {{sealed}, true, DropGroup::None, DropField::EncryptedFile},
      {{folder}, true, DropGroup::Decrypt, DropField::DecryptToFolder},
      {{folder}, true, DropGroup::Encrypt, DropField::EncryptToFolder},
      {{folder}, true, DropGroup::None, DropField::None},
      {{folderNamedLikeAContainer}, true, DropGroup::Encrypt, DropField::EncryptToFolder},
      {{plain, sealed}, true, DropGroup::Encrypt, DropField::None},
      {{plain}, false, DropGroup::Encrypt, DropField::None},
      {{}, false, DropGroup::Encrypt, DropField::None},
      {{}, true, DropGroup::Encrypt, DropField::None},
      {{gone}, true, DropGroup::Encrypt, DropField::None},
  };
  for (const Case& c : cases) {
    // The message checks for an empty list first, since front() on an empty vector is undefined.
    EXPECT_EQ(jobs::FieldForDrop(c.paths, c.onlyLocal, c.group), c.field)
        << (c.paths.empty() ? "(none)" : c.paths.front()) << " x" << c.paths.size();
  }
}

TEST(ProgressFiguresTest, PercentRateAndTimeLeft) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // 50 MiB in 5 seconds is 10 MiB/s, and the 50 MiB that remain take another 5 seconds at that
  // rate.
  const jobs::ProgressFigures half = jobs::FiguresOf(50 * kMiB, 100 * kMiB, 5.0);
  EXPECT_EQ(half.percent, 50U);
  EXPECT_DOUBLE_EQ(half.mibPerSecond, 10.0);
  // ASSERT ends the test here if there is no value, so the next line never reads an empty
  // optional.
  ASSERT_TRUE(half.secondsLeft.has_value());
  EXPECT_DOUBLE_EQ(*half.secondsLeft, 5.0);
  // Rounded down: 100 only at the end.
  EXPECT_EQ(jobs::FiguresOf(100 * kMiB - 1, 100 * kMiB, 1.0).percent, 99U);
  // More done than the total, as with a file that grew meanwhile, is held at 100 and not shown as
  // 200.
  EXPECT_EQ(jobs::FiguresOf(200 * kMiB, 100 * kMiB, 1.0).percent, 100U);
  // No time yet: no rate, no time left.
  EXPECT_FALSE(jobs::FiguresOf(0, 100, 0.0).secondsLeft.has_value());
  // No total: neither percent nor time left.
  const jobs::ProgressFigures unknown = jobs::FiguresOf(kMiB, 0, 1.0);
  EXPECT_FALSE(unknown.percent.has_value());
  EXPECT_FALSE(unknown.secondsLeft.has_value());
}

TEST(ProgressFiguresTest, ClockTexts) {
  EXPECT_EQ(jobs::ClockText(9.4), "0:09");
  // 754 = 12 * 60 + 34. Below an hour there is no hour part, and the minutes are not padded, as
  // "0:09" shows.
  EXPECT_EQ(jobs::ClockText(754.0), "12:34");
  // 3723 = 3600 + 2 * 60 + 3. Once there is an hour, the minutes are padded to two digits.
  EXPECT_EQ(jobs::ClockText(3723.0), "1:02:03");
  // A hundred hours, a missing value and a negative one all show the same dashes instead of a
  // number.
  EXPECT_EQ(jobs::ClockText(100.0 * 3600), "--:--");
  EXPECT_EQ(jobs::ClockText(std::nullopt), "--:--");
  EXPECT_EQ(jobs::ClockText(-1.0), "--:--");
}

TEST(WindowLayoutTest, ClampedToTheScreensFreeArea) {
  using jobs::ScreenRect;
  const ScreenRect area{0, 0, 640, 400};
  struct Case {
    ScreenRect window;
    int frameWidth, frameHeight;
    ScreenRect placed;
  };
  // The size is cut to the free area less the frame, and then the position is moved in. In the
  // third row 500 + 300 passes 640, so left becomes 640 - 300 = 340, and top 400 - 200 = 200. In
  // the last, left is 640 - 10 - 100 = 530 and top 400 - 30 - 100 = 270.
  const Case cases[] = {
      {{0, 0, 702, 198}, 0, 0, {0, 0, 640, 198}},            // too wide
      {{100, 50, 300, 200}, 0, 0, {100, 50, 300, 200}},      // fits: left alone
      {{500, 300, 300, 200}, 0, 0, {340, 200, 300, 200}},    // moved in
      {{-50, -20, 300, 200}, 0, 0, {0, 0, 300, 200}},        // off the top left
      {{0, 0, 702, 900}, 10, 30, {0, 0, 630, 370}},          // the frame counts
      {{900, 900, 100, 100}, 10, 30, {530, 270, 100, 100}},  // frame, moved in
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jobs::ClampToArea(c.window, area, c.frameWidth, c.frameHeight), c.placed)
        << c.window.left << "," << c.window.top << " " << c.window.width << "x" << c.window.height;
  }
  // A free area that does not start at 0 (a panel at the top or left).
  EXPECT_EQ(jobs::ClampToArea({0, 0, 100, 100}, {40, 24, 640, 400}),
            (ScreenRect{40, 24, 100, 100}));
}

}  // namespace
