// The format of a listing line: DOS times as they were stored, and names
// whose control characters cannot split a line or reach a terminal.
#include "jobs/list_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                  unsigned second) {
  return (((year - 1980) << 9 | month << 5 | day) << 16) | (hour << 11 | minute << 5 | second / 2);
}

TEST(ListJobTest, DosTimesTable) {
  const struct {
    std::uint32_t word;
    const char* text;
  } cases[] = {
      {Dos(1980, 1, 1, 0, 0, 0), "1980-01-01 00:00:00"},
      {Dos(2024, 2, 29, 13, 5, 58), "2024-02-29 13:05:58"},
      {Dos(2107, 12, 31, 23, 59, 58), "2107-12-31 23:59:58"},
      {0, "0000-00-00 00:00:00"},                          // month and day 0
      {Dos(2023, 2, 29, 0, 0, 0), "0000-00-00 00:00:00"},  // no such day
      {Dos(2023, 13, 1, 0, 0, 0), "0000-00-00 00:00:00"},
      {Dos(2023, 1, 1, 24, 0, 0), "0000-00-00 00:00:00"},
      {Dos(2023, 1, 1, 0, 60, 0), "0000-00-00 00:00:00"},
      {Dos(2023, 1, 1, 0, 0, 60), "0000-00-00 00:00:00"},
      {0xFFFFFFFF, "0000-00-00 00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jobs::FormatDosDateTime(c.word), c.text) << std::hex << c.word;
  }
}

TEST(ListJobTest, ControlCharactersTable) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"sm\xC3\xB8r \xCE\xA9.txt", "sm\xC3\xB8r \xCE\xA9.txt"},
      {"a\nb", "a\\x0Ab"},
      {"tab\there", "tab\\x09here"},
      {"cr\r", "cr\\x0D"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"esc\x1B[2J", "esc\\x1B[2J"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B"
       "1m",
       "csi\\xC2\\x9B1m"},               // U+009B, a C1 control
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // U+00A0 is no control
      {"cut\xC2", "cut\xC2"},
      {"", ""},
      // Marks, embeddings, overrides, isolates and separators: a terminal
      // would show the rest of the line reversed or on a line of its own.
      {"evil\xE2\x80\xAEtxt.exe", "evil\\u{202E}txt.exe"},
      {"\xE2\x80\x8E\xE2\x80\x8F", "\\u{200E}\\u{200F}"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u{202A}\\u{202B}\\u{202C}\\u{202D}"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u{2028}para\\u{2029}"},
      // Their neighbours are ordinary text: zero width joiner, en dash,
      // ellipsis, narrow no-break space, word joiner, and a cut sequence.
      {"\xE2\x80\x8D\xE2\x80\x93\xE2\x80\xA6\xE2\x80\xAF\xE2\x81\xA0",
       "\xE2\x80\x8D\xE2\x80\x93\xE2\x80\xA6\xE2\x80\xAF\xE2\x81\xA0"},
      {"cut\xE2\x80", "cut\xE2\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jobs::EscapeControlCharacters(c.name), c.shown) << c.shown;
  }
}

TEST(ListJobTest, LineHoldsSizeTimeAndNameSeparatedByTabs) {
  archive::TZipHeaderInfo entry;
  entry.uncompressedSize = 5000000000ULL;  // past 4 GiB: a Zip64 entry
  entry.compressedSize = 12;
  entry.dosDateTime = Dos(2001, 9, 8, 7, 6, 4);
  entry.fileName = "big\tone";
  entry.folderPart = "some/folder/";
  EXPECT_EQ(jobs::ListingLine(entry), "5000000000\t2001-09-08 07:06:04\tbig\\x09one\n");
}

}  // namespace
