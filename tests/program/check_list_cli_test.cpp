// -test and -list run as real processes on containers sealed by lomre and by
// `openssl enc` around archives of Python's zipfile: exit codes, the exact
// bytes of a listing, and nothing written anywhere by either mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_texts.h"
#include "folder_snapshot.h"
#include "peer_archives.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct ZipEntry {
  std::string name;
  std::string bytes;
  std::string time = "2024,5,6,7,8,10";  // year, month, day, hour, minute, second
  int method = 8;
};

class CheckListCliTest : public ::testing::Test {
 protected:
  // An archive written by Python's zipfile; with `damageLast` one byte in
  // the middle of the last entry's data is flipped (its directory record
  // stays whole).
  std::string MakeZip(const std::vector<ZipEntry>& entries, bool damageLast = false) {
    const std::string zip = source_ / ("zip" + std::to_string(made_++) + ".zip");
    std::vector<testing_support::PeerZipEntry> peerEntries;
    for (const auto& entry : entries) {
      peerEntries.push_back({entry.name, entry.bytes, entry.method, entry.time});
    }
    testing_support::WritePythonZip(zip, peerEntries, {.damageLast = damageLast});
    return zip;
  }

  // Seals `plain` with `openssl enc` as a container under "pw", into the
  // watched folder.
  std::string SealWithOpenssl(const std::string& plain, const std::string& name) {
    const std::string container = work_ / name;
    testing_support::SealWithOpenssl(plain, container);
    return container;
  }

  ProcessResult Lomre(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.workingDir = work_.path();
    options.extraEnv = {"TMPDIR=" + tmp_.path()};
    return testing_support::RunLomre(args, options);
  }

  TempDir source_;  // what the containers are made from
  TempDir work_;    // the watched folder: the containers and the working folder
  TempDir tmp_;     // $TMPDIR of every run
  int made_ = 0;
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string out;
};

TEST_F(CheckListCliTest, ExitCodesAndOutputTable) {
  LOMRE_SKIP_LINUX_PEER();
  const std::string big = RandomBytes(300000, 7);
  const std::vector<ZipEntry> entries = {{"a.txt", "alpha\n"}, {"big.bin", big}, {"c.txt", "c"}};
  SealWithOpenssl(MakeZip(entries), "good.orvlomre");
  SealWithOpenssl(MakeZip(entries, true), "damaged.orvlomre");
  SealWithOpenssl(MakeZip({}), "empty.orvlomre");
  const std::string good = ReadFile(work_ / "good.orvlomre");
  WriteFile(work_ / "cut-block.orvlomre", good.substr(0, good.size() - 16));
  WriteFile(work_ / "cut-inside.orvlomre", good.substr(0, good.size() / 2 + 3));
  WriteFile(work_ / "zero.orvlomre", "");
  ASSERT_EQ(testing_support::MakeFolder(work_ / "folder.orvlomre", 0755), 0);
  WriteFile(work_ / "pw.txt", "pw\n");

  const std::string listing =
      "6\t2024-05-06 07:08:10\ta.txt\n"
      "300000\t2024-05-06 07:08:10\tbig.bin\n"
      "1\t2024-05-06 07:08:10\tc.txt\n";
  const auto missing = [](const std::string& file) {
    return "Wrong parameter: -file=" + file + "\r\nFile does not exist.";
  };
  const std::vector<Case> cases = {
      {"test: good", {"-test", "-password=pw", "-file=good.orvlomre"}, 0, ""},
      {"list: good", {"-list", "-password=pw", "-file=good.orvlomre"}, 0, listing},
      {"test: wrong password", {"-test", "-password=PW", "-file=good.orvlomre"}, 2, ""},
      {"list: wrong password", {"-list", "-password=PW", "-file=good.orvlomre"}, 2, ""},
      {"test: damaged last entry", {"-test", "-password=pw", "-file=damaged.orvlomre"}, 2, ""},
      {"list: damaged last entry, directory whole",
       {"-list", "-password=pw", "-file=damaged.orvlomre"},
       0,
       listing},
      {"test: cut at a block edge", {"-test", "-password=pw", "-file=cut-block.orvlomre"}, 2, ""},
      {"list: cut at a block edge", {"-list", "-password=pw", "-file=cut-block.orvlomre"}, 2, ""},
      {"test: cut inside a block", {"-test", "-password=pw", "-file=cut-inside.orvlomre"}, 2, ""},
      {"list: cut inside a block", {"-list", "-password=pw", "-file=cut-inside.orvlomre"}, 2, ""},
      {"test: empty file", {"-test", "-password=pw", "-file=zero.orvlomre"}, 2, ""},
      {"list: empty file", {"-list", "-password=pw", "-file=zero.orvlomre"}, 2, ""},
      // An archive without entries reads like one without an end record, which
      // is what most wrong passwords give: it proves nothing.
      {"test: archive without entries", {"-test", "-password=pw", "-file=empty.orvlomre"}, 2, ""},
      {"list: archive without entries", {"-list", "-password=pw", "-file=empty.orvlomre"}, 2, ""},
      {"test: missing file", {"-test", "-password=pw", "-file=gone"}, 5, missing("gone")},
      {"list: missing file", {"-list", "-password=pw", "-file=gone"}, 5, missing("gone")},
      {"list: a folder is no file",
       {"-list", "-password=pw", "-file=folder.orvlomre"},
       5,
       missing("folder.orvlomre")},
      {"test: no password", {"-test", "-file=good.orvlomre"}, 1, batch_texts::kNoPassword},
      {"list: empty password", {"-list", "-password=", "-file=gone"}, 1, batch_texts::kNoPassword},
      {"test: password from a file",
       {"-test", "-password_from=file:pw.txt", "-file=good.orvlomre"},
       0,
       ""},
      {"list: a password source that cannot be read has the last word",
       {"-LIST", "-password=x", "-password_from=env:LOMRE_TEST_PW", "-file=good.orvlomre"},
       1,
       "Cannot read the password from env:LOMRE_TEST_PW: the variable is not set\r\n"},
      {"keys in any case, last mode wins",
       {"-decrypt", "-LIST", "-Test", "-PASSWORD=pw", "-FILE=damaged.orvlomre"},
       2,
       ""},
      {"-list after -test lists",
       {"-test", "-list", "-password=pw", "-file=damaged.orvlomre"},
       0,
       listing},
      {"options of other modes are ignored",
       {"-list", "-password=pw", "-files=a;b", "-to_file=x", "-to_folder=y", "-file=good.orvlomre"},
       0,
       listing},
      {"an unknown option still ends the run",
       {"-list", "-password=pw", "-file=good.orvlomre", "-l"},
       4,
       "Illegal parameter:-l\r\n\r\n" + batch_texts::kUsage},
  };

  const auto workBefore = SnapshotOf(work_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Lomre(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    if (c.exitCode == 2) {
      // The container named by the last -file.
      std::string file;
      for (const std::string& arg : c.args) {
        if (arg.rfind("-file=", 0) == 0 || arg.rfind("-FILE=", 0) == 0) {
          file = arg.substr(6);
        }
      }
      EXPECT_TRUE(batch_texts::IsFailureLineNaming(r.err, file)) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // Neither mode writes anything, in the working folder beside the
  // containers or in $TMPDIR.
  EXPECT_EQ(SnapshotOf(work_.path()), workBefore);
  EXPECT_TRUE(ListFolder(tmp_.path()).empty());
}

// The listing is data: the name as opening would create it, in UTF-8, with
// control characters written out, and tabs and LF only where the format
// puts them.
TEST_F(CheckListCliTest, ListingBytesOfNames) {
  LOMRE_SKIP_LINUX_PEER();
  const std::vector<ZipEntry> entries = {
      {"docs/", "", "2024,5,6,7,8,10", 0},  // a folder entry creates nothing
      {"docs/sm\xC3\xB8r.txt", "butter", "1999,12,31,23,59,58"},
      // Past 2099 a time is brought back to that year, as opening does.
      {"\xCE\xA9mega", "", "2107,12,31,0,0,0", 0},
      {"two\nlines\tand tab.txt", "xy", "1980,1,1,0,0,0"},
  };
  SealWithOpenssl(MakeZip(entries), "names.orvlomre");
  const ProcessResult r = Lomre({"-list", "-password=pw", "-file=names.orvlomre"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "6\t1999-12-31 23:59:58\tsm\xC3\xB8r.txt\n"
            "0\t2099-12-31 00:00:00\t\xCE\xA9mega\n"
            "2\t1980-01-01 00:00:00\ttwo\\x0Alines\\x09and tab.txt\n");
  EXPECT_EQ(r.err, "");
}

// Characters that turn the direction of what follows them, or start a new
// line or paragraph, are written out like control characters: no name can
// show reversed ("evil" + U+202E + "txt.exe" shows as "evilexe.txt").
TEST_F(CheckListCliTest, ListingWritesOutLayoutControls) {
  LOMRE_SKIP_LINUX_PEER();
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"evil\xE2\x80\xAEtxt.exe", "evil\\u{202E}txt.exe"},  // right-to-left override
      {"lrm\xE2\x80\x8E.txt", "lrm\\u{200E}.txt"},
      {"rlm\xE2\x80\x8F.txt", "rlm\\u{200F}.txt"},
      {"lre\xE2\x80\xAA.txt", "lre\\u{202A}.txt"},
      {"rle\xE2\x80\xAB.txt", "rle\\u{202B}.txt"},
      {"pdf\xE2\x80\xAC.txt", "pdf\\u{202C}.txt"},
      {"lro\xE2\x80\xAD.txt", "lro\\u{202D}.txt"},
      {"lri\xE2\x81\xA6.txt", "lri\\u{2066}.txt"},
      {"rli\xE2\x81\xA7.txt", "rli\\u{2067}.txt"},
      {"fsi\xE2\x81\xA8.txt", "fsi\\u{2068}.txt"},
      {"pdi\xE2\x81\xA9.txt", "pdi\\u{2069}.txt"},
      {"line\xE2\x80\xA8sep.txt", "line\\u{2028}sep.txt"},
      {"para\xE2\x80\xA9sep.txt", "para\\u{2029}sep.txt"},
      {"dash\xE2\x80\x93ok.txt", "dash\xE2\x80\x93ok.txt"},  // an en dash stays
  };
  std::vector<ZipEntry> entries;
  std::string expected;
  for (const auto& c : cases) {
    entries.push_back({c.name, "x", "2020,1,2,3,4,6"});
    expected += std::string("1\t2020-01-02 03:04:06\t") + c.shown + "\n";
  }
  SealWithOpenssl(MakeZip(entries), "bidi.orvlomre");
  const ProcessResult r = Lomre({"-list", "-password=pw", "-file=bidi.orvlomre"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

// A name that fits code page 850 is stored in it by the seal; the listing
// gives it back as UTF-8, as opening would name the file.
TEST_F(CheckListCliTest, ListingOfOwnSealDecodesStoredNames) {
  const std::string folder = source_ / "files";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/\xC3\xB8l.txt", "beer");
  WriteFile(folder + "/\xCE\xA9.txt", "ohm!!");
  const ProcessResult sealed = Lomre(
      {"-encrypt", "-password=pw",
       "-files=" + folder + "/\xC3\xB8l.txt;" + folder + "/\xCE\xA9.txt", "-to_file=own.orvlomre"});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;
  const ProcessResult r = Lomre({"-list", "-password=pw", "-file=own.orvlomre"});
  EXPECT_EQ(r.exitCode, 0);
  // Size and name exact; the time is the files' own, in local time.
  const std::string& out = r.out;
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_EQ(out.rfind("4\t", 0), 0U) << out;
  EXPECT_NE(out.find("\t\xC3\xB8l.txt\n5\t"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 8), "\t\xCE\xA9.txt\n");
  const ProcessResult tested = Lomre({"-test", "-password=pw", "-file=own.orvlomre"});
  EXPECT_EQ(tested.exitCode, 0);
  EXPECT_EQ(tested.out, "");
}

// A listing that cannot be written whole is no success.
TEST_F(CheckListCliTest, ListingToAFullDeviceFails) {
  LOMRE_SKIP_ON_WINDOWS("/dev/full and /bin/sh");
  SealWithOpenssl(MakeZip({{"a.txt", "alpha"}}), "one.orvlomre");
  const ProcessResult r =
      testing_support::RunShell("'" + BuiltProgram("lomre") + "' -list -password=pw -file='" +
                                (work_ / "one.orvlomre") + "' >/dev/full");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Cannot write the listing to standard output\r\n");
}

// 65,535 entries, the most a directory without Zip64 records holds, are all
// listed, in order.
TEST_F(CheckListCliTest, ListsEveryOneOf65535EntriesSlow) {
  LOMRE_SKIP_LINUX_PEER();
  const std::string zip = source_ / "many.zip";
  std::vector<testing_support::PeerZipEntry> entries;
  for (int i = 0; i < 65535; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%05d", i);
    entries.push_back(
        {name, std::string(static_cast<std::size_t>(i % 7), 'x'), 0, "2020,1,2,3,4,6"});
  }
  testing_support::WritePythonZip(zip, entries);
  ASSERT_FALSE(HasFailure());
  SealWithOpenssl(zip, "many.orvlomre");
  const ProcessResult r = Lomre({"-list", "-password=pw", "-file=many.orvlomre"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string want;
  for (int i = 0; i < 65535; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%05d", i);
    want += std::to_string(i % 7) + "\t2020-01-02 03:04:06\t" + name + "\n";
  }
  EXPECT_TRUE(r.out == want) << r.out.size() << " bytes";
}

}  // namespace
