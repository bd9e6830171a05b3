// The password leaves the process's visible arguments once it has been read.
#include "app/argument_scrub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test builds writable argument buffers, lets HidePasswordArguments overwrite them in place,
// and compares every buffer byte for byte, terminator included, so a shortened value or a touched
// neighbour shows.
TEST(HidePasswordArgumentsTest, OnlyPasswordValuesAreBlanked) {
  std::vector<std::string> words = {"lomre",         "-encrypt",     "-password=hemmelig",
                                    "-PassWord=a=b", "-files=a.txt", "-password",
                                    "-passwords=x",  "=-password=y", "-password="};
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const auto& w : words) {
    storage.emplace_back(w.begin(), w.end());
    storage.back().push_back('\0');
  }
  for (auto& s : storage) {
    argv.push_back(s.data());
  }
  app::HidePasswordArguments(static_cast<int>(argv.size()), argv.data());

  // Copying by iterators keeps the zero bytes, where a C string would end at the first.
  const auto raw = [&](std::size_t i) { return std::string(storage[i].begin(), storage[i].end()); };
  // The length 19 is 10 for "-password=", 8 blanked characters and the terminator.
  EXPECT_EQ(raw(2), std::string("-password=\0\0\0\0\0\0\0\0\0", 19));
  // Case is ignored, and the value starts after the first "=".
  EXPECT_EQ(raw(3), std::string("-PassWord=\0\0\0\0", 14));
  EXPECT_EQ(raw(1), std::string("-encrypt\0", 9));
  EXPECT_EQ(raw(4), std::string("-files=a.txt\0", 13));
  EXPECT_EQ(raw(5), std::string("-password\0", 10));
  EXPECT_EQ(raw(6), std::string("-passwords=x\0", 13));
  EXPECT_EQ(raw(7), std::string("=-password=y\0", 13));
  EXPECT_EQ(raw(8), std::string("-password=\0", 11));
}

}  // namespace
