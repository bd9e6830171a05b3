// Paths as long as a file system allows, and folder paths as a user types
// them, through the real console program: sealing and opening work through
// folder paths of 300 and 1,000 characters, and a target folder with a
// trailing blank is, on Windows, the folder Windows itself makes of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system_values.h"
#include "test_support.h"

using testing_support::ListFolder;
using testing_support::PathOf;
using testing_support::ReadFile;
using testing_support::RunLomre;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using testing_support::kSeparator;
using testing_support::kWindowsPaths;

// A folder below `root` whose path is `length` characters long, made of
// folders of up to 100 characters each.
std::string DeepFolder(const std::string& root, std::size_t length) {
  std::string path = root;
  int level = 0;
  while (path.size() < length) {
    const std::size_t left = length - path.size() - 1;
    // Never a last part shorter than 8, so the loop always ends on length.
    std::size_t part = left > 108 ? 100 : left;
    if (left > 100 && left <= 108) {
      part = left - 10;
    }
    std::string name = "level" + std::to_string(level++);
    name.resize(part, 'd');
    path += kSeparator + name;
  }
  std::filesystem::create_directories(PathOf(path));
  return path;
}

class PathFormsTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  TempDir work_;
};

TEST_P(PathFormsTest, SealsAndOpensThroughALongFolderPath) {
  const std::string deep = DeepFolder(work_.path(), GetParam());
  ASSERT_EQ(deep.size(), GetParam());
  const std::string source = deep + kSeparator + "source.txt";
  WriteFile(source, "far down\n");
  const std::string container = deep + kSeparator + "sealed.orvlomre";
  const auto sealed =
      RunLomre({"-encrypt", "-password=pw", "-files=" + source, "-to_file=" + container});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;

  const std::string target = deep + kSeparator + "opened";
  const auto opened =
      RunLomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + target});
  ASSERT_EQ(opened.exitCode, 0) << opened.out << opened.err;
  EXPECT_EQ(ReadFile(target + kSeparator + "source.txt"), "far down\n");
  // Opened again over the file it made: the replacing path works too.
  const auto again =
      RunLomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + target});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(ReadFile(target + kSeparator + "source.txt"), "far down\n");

  const auto listed = RunLomre({"-list", "-password=pw", "-file=" + container});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("\tsource.txt\n"), std::string::npos) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(Lengths, PathFormsTest, ::testing::Values(300U, 1000U),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return std::to_string(param.param) + "Characters";
                         });

// "set OUT=C:\out " leaves a blank in cmd: Windows opens C:\out for that
// path, and the program puts the files there. On Linux "out " is a name of
// its own.
TEST(PathForms, TargetFolderWithATrailingBlank) {
  const TempDir work;
  WriteFile(work / "a.txt", "alpha\n");
  const std::string container = work / "a.orvlomre";
  const auto sealed =
      RunLomre({"-encrypt", "-password=pw", "-files=" + (work / "a.txt"), "-to_file=" + container});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing folder" : "new folder");
    const std::string folder = work / (exists ? "out" : "new");
    if (exists) {
      ASSERT_EQ(testing_support::MakeFolder(folder), 0);
    }
    const auto opened =
        RunLomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder + " "});
    ASSERT_EQ(opened.exitCode, 0) << opened.out << opened.err;
    const std::string where = kWindowsPaths ? folder : folder + " ";
    EXPECT_EQ(ReadFile(where + "/a.txt"), "alpha\n");
    EXPECT_EQ(ListFolder(where), std::vector<std::string>{"a.txt"});
  }
  const std::vector<std::string> expected =
      kWindowsPaths ? std::vector<std::string>{"a.orvlomre", "a.txt", "new", "out"}
                    : std::vector<std::string>{"a.orvlomre", "a.txt", "new ", "out", "out "};
  EXPECT_EQ(ListFolder(work.path()), expected);
}

}  // namespace
