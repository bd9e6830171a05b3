// Archives from the writer, checked by other ZIP programs: Info-ZIP unzip
// and Python's zipfile must accept them and give back the same bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archive/zip_format.h"
#include "platform_skips.h"
#include "test_support.h"
#include "writer_fixtures.h"
#include "writer_zip_view.h"

namespace {

using testing_support::HaveProgram;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;
using writer_test::PackToFile;
using writer_test::ReadRawArchive;

// Tests every entry, writes entry i's data to <outDir>/<i> and prints each
// stored name in hex, one a line.
constexpr const char* kPythonCheck = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        print("bad entry", bad)
        sys.exit(1)
    for i, info in enumerate(z.infolist()):
        with open("%s/%d" % (sys.argv[2], i), "wb") as out:
            out.write(z.read(info))
        raw = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
        print(raw.hex())
)";

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectUnzipAccepts(const std::string& zip) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
  auto result = RunProcess({"unzip", "-t", zip});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("No errors detected"), std::string::npos) << result.out;
}

// Python tests the archive; returns the stored names in hex.
std::vector<std::string> PythonExtract(const std::string& zip, const std::string& outDir) {
  auto result = RunProcess({"python3", "-c", kPythonCheck, zip, outDir});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  return Lines(result.out);
}

TEST(WriterInterop, UnzipAndPythonGiveBackTheSameBytes) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  TempDir out;
  struct Source {
    std::string name;
    std::string data;
  };
  // A short random run repeated: blocks that shrink so far that runs of
  // them are compressed again as one, a first block and a short last one
  // on their own.
  const std::string run = testing_support::RandomBytes(300, 12);
  std::string repeated;
  while (repeated.size() < (std::size_t{5} << 20) + 5) repeated += run;
  const std::vector<Source> sources = {
      {"empty.txt", ""},
      {"random.bin", testing_support::RandomBytes(std::size_t{3} << 20, 11)},
      {"text.txt", std::string(200000, 'a') + "tail\n"},
      {"S\u00F8knad.txt", "s\u00F8knad om permisjon\n"},
      {"\u03B1\u03B2\u03B3.txt", "greek\n"},
      {"repeated.bin", repeated},
  };
  std::vector<std::string> files;
  for (const auto& s : sources) {
    WriteFile(dir / s.name, s.data);
    files.push_back(dir / s.name);
  }
  ASSERT_EQ(PackToFile(dir / "out.zip", files).entries.size(), sources.size());

  const auto names = PythonExtract(dir / "out.zip", out.path());
  ASSERT_EQ(names.size(), sources.size());
  const auto raw = ReadRawArchive(dir / "out.zip");
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(ReadFile(out / std::to_string(i)), sources[i].data) << sources[i].name;
    EXPECT_EQ(names[i], Hex(raw.entries[i].centralName)) << sources[i].name;
  }
  // The stored form of "Søknad.txt" and the UTF-8 form of the Greek name.
  EXPECT_EQ(names[3], "53e280ba6b6e61642e747874");
  EXPECT_EQ(names[4], Hex("\u03B1\u03B2\u03B3.txt"));

  ExpectUnzipAccepts(dir / "out.zip");
  auto piped = RunProcess({"unzip", "-p", dir / "out.zip", "random.bin"});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_TRUE(piped.out == sources[1].data) << "unzip -p gave other bytes";
  piped = RunProcess({"unzip", "-p", dir / "out.zip", "repeated.bin"});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_TRUE(piped.out == repeated) << "unzip -p gave other bytes";
}

TEST(WriterInterop, ZipinfoShowsTheDosAttributes) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
  TempDir dir;
  WriteFile(dir / "ro.txt", "read only");
  WriteFile(dir / "rw.txt", "read write");
  ASSERT_EQ(::chmod((dir / "ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(PackToFile(dir / "out.zip", {dir / "ro.txt", dir / "rw.txt"}).entries.size(), 2U);
  auto listing = RunProcess({"unzip", "-Z", dir / "out.zip"});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  const auto lines = Lines(listing.out);
  ASSERT_GE(lines.size(), 4U) << listing.out;
  // Attributes, version made by, host; the name ends the line.
  EXPECT_EQ(lines[2].substr(0, 19), "-r--a--     4.5 fat") << lines[2];
  EXPECT_EQ(lines[3].substr(0, 19), "-rw-a--     4.5 fat") << lines[3];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 6), "ro.txt");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 6), "rw.txt");
}

// Sources of several GiB are sparse files of zeros: quick to make and to
// compress, while every size field still overflows.
class WriterZip64Slow : public ::testing::Test {
 protected:
  void PackSparse(std::uint64_t size) {
    std::filesystem::resize_file(WriteEmpty(dir_ / "big.bin"), size);
    WriteFile(dir_ / "after.txt", "after the big one\n");
    ASSERT_EQ(PackToFile(dir_ / "out.zip", {dir_ / "big.bin", dir_ / "after.txt"}).entries.size(),
              2U);
    // The sources are not needed any more: free the space now.
    std::filesystem::remove(dir_ / "big.bin");
  }

  static std::string WriteEmpty(const std::string& path) {
    WriteFile(path, "");
    return path;
  }

  void ExpectPythonAccepts() {
    LOMRE_SKIP_LINUX_PEER();
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    // Python reads every entry through (testzip) and checks the CRC-32s.
    auto result = RunProcess({"python3", "-c",
                              "import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1])\n"
                              "assert z.testzip() is None\n"
                              "print(z.infolist()[0].file_size)\n",
                              dir_ / "out.zip"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    sizeSeenByPython_ = result.out;
  }

  TempDir dir_;
  std::string sizeSeenByPython_;
};

TEST_F(WriterZip64Slow, FiveGiBSourceCarriesZip64Fields) {
  using archive::zip::LoadLE16;
  using archive::zip::LoadLE64;
  const std::uint64_t size = 5ULL << 30;
  PackSparse(size);
  const auto raw = ReadRawArchive(dir_ / "out.zip");
  ASSERT_EQ(raw.entries.size(), 2U);
  const auto& big = raw.entries[0];
  const std::uint64_t compressed = raw.entries[1].central.localHeaderOffset - 30 - 7 - 20;

  // Local header: both sizes all-ones, both in the Zip64 field.
  EXPECT_EQ(big.local.versionNeeded, 45);
  EXPECT_EQ(big.local.uncompressedSize, 0xFFFFFFFFU);
  EXPECT_EQ(big.local.compressedSize, 0xFFFFFFFFU);
  ASSERT_EQ(big.localExtra.size(), 20U);
  const auto* local = reinterpret_cast<const unsigned char*>(big.localExtra.data());
  EXPECT_EQ(LoadLE16(local), 0x0001);
  EXPECT_EQ(LoadLE16(local + 2), 16);
  EXPECT_EQ(LoadLE64(local + 4), size);
  EXPECT_EQ(LoadLE64(local + 12), compressed);

  // Central header: only the uncompressed size overflows.
  EXPECT_EQ(big.central.versionNeeded, 45);
  EXPECT_EQ(big.central.uncompressedSize, 0xFFFFFFFFU);
  EXPECT_EQ(big.central.compressedSize, compressed);
  ASSERT_EQ(big.centralExtra.size(), 12U);
  const auto* central = reinterpret_cast<const unsigned char*>(big.centralExtra.data());
  EXPECT_EQ(LoadLE16(central), 0x0001);
  EXPECT_EQ(LoadLE16(central + 2), 8);
  EXPECT_EQ(LoadLE64(central + 4), size);

  // The small file after it needs nothing of Zip64.
  EXPECT_EQ(raw.entries[1].central.versionNeeded, 20);
  EXPECT_TRUE(raw.entries[1].centralExtra.empty());
  EXPECT_TRUE(raw.entries[1].localExtra.empty());
  EXPECT_FALSE(raw.zip64);

  ExpectUnzipAccepts(dir_ / "out.zip");
  ExpectPythonAccepts();
  // Python is a Linux peer: on Windows its check above skips.
  if (!IsSkipped()) {
    EXPECT_EQ(sizeSeenByPython_, std::to_string(size) + "\n");
  }
}

TEST_F(WriterZip64Slow, SourceJustUnder4GiBKeepsRoomForZip64InTheLocalHeader) {
  // Deflate output could outgrow the 32-bit field for a source this large,
  // so the local header carries both sizes in a Zip64 field; the central
  // header needs none.
  const std::uint64_t size = 0xFFFFFFFFULL - 4096;
  PackSparse(size);
  const auto raw = ReadRawArchive(dir_ / "out.zip");
  const auto& big = raw.entries[0];
  EXPECT_EQ(big.local.versionNeeded, 45);
  EXPECT_EQ(big.local.uncompressedSize, 0xFFFFFFFFU);
  EXPECT_EQ(big.local.compressedSize, 0xFFFFFFFFU);
  ASSERT_EQ(big.localExtra.size(), 20U);
  EXPECT_EQ(
      archive::zip::LoadLE64(reinterpret_cast<const unsigned char*>(big.localExtra.data()) + 4),
      size);
  EXPECT_EQ(big.central.versionNeeded, 20);
  EXPECT_EQ(big.central.uncompressedSize, size);
  EXPECT_TRUE(big.centralExtra.empty());

  // unzip reads the local headers too (Python only the central ones), and
  // one pass over 4 GiB is enough here.
  ExpectUnzipAccepts(dir_ / "out.zip");
}

TEST_F(WriterZip64Slow, SixtyFiveThousandEntriesUseTheZip64EndRecord) {
  // 0xFFFF entries do not fit the end record's 16-bit counts.
  if (testing_support::RunningUnderWine()) {
    GTEST_SKIP() << "65,535 files take more than 20 minutes to make and pack under Wine";
  }
  constexpr int kCount = 0xFFFF;
  std::vector<std::string> files;
  files.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    files.push_back(dir_ / ("f" + std::to_string(i)));
    WriteFile(files.back(), std::to_string(i));
  }
  ASSERT_EQ(PackToFile(dir_ / "out.zip", files).entries.size(), static_cast<std::size_t>(kCount));
  for (const auto& file : files) std::filesystem::remove(file);

  const auto raw = ReadRawArchive(dir_ / "out.zip");
  EXPECT_EQ(raw.end.entriesOnDisk, 0xFFFF);
  EXPECT_EQ(raw.end.totalEntries, 0xFFFF);
  ASSERT_TRUE(raw.zip64);
  EXPECT_EQ(raw.end64.totalEntries, static_cast<std::uint64_t>(kCount));
  EXPECT_EQ(raw.end64.entriesOnDisk, static_cast<std::uint64_t>(kCount));
  EXPECT_EQ(raw.end64.centralDirectoryOffset, raw.end.centralDirectoryOffset);
  EXPECT_EQ(raw.end64.centralDirectorySize, raw.end.centralDirectorySize);
  // The Zip64 end record sits right after the central directory.
  EXPECT_EQ(raw.fileSize,
            raw.end64.centralDirectoryOffset + raw.end64.centralDirectorySize + 56 + 20 + 22);
  ASSERT_EQ(raw.entries.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(raw.entries.back().centralName, "f65534");

  ExpectUnzipAccepts(dir_ / "out.zip");
  ExpectPythonAccepts();
}

}  // namespace
