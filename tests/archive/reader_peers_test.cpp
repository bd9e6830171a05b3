// Archives made by other programs (Info-ZIP zip, Python's zipfile) and by
// this program's own writer are tested and extracted to the same bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/file_system.h"
#include "platform_skips.h"
#include "reader_fixtures.h"
#include "writer_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Outcome = archive::ExtractionResult::Outcome;
using archive::TArchiveReader;
using testing_support::ListFolder;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunShell;
using testing_support::TempDir;
using testing_support::WriteFile;

// Sources of different kinds: empty, text, random (stored by Deflate) and
// large enough to span several chunks.
struct Sources {
  // Creates "src" inside the temporary folder and writes the files at once, so the sources are on
  // disk before a test starts a peer program. They go into a folder of their own, which keeps the
  // archives and the extraction folders beside them out of it.
  explicit Sources(const TempDir& dir) : folder(dir / "src") {
    fs::create_directory(folder);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
      text += "line " + std::to_string(i) + " of a compressible text\n";
    }
    // text.txt comes to 668,890 bytes: 20,000 lines of 29 fixed characters each, plus 88,890
    // digits. random.bin has 307,200 bytes from a fixed seed, so each run packs the same data.
    files = {{"empty.txt", ""},
             {"text.txt", text},
             {"random.bin", RandomBytes(std::size_t{300} * 1024, 7)},
             {"small.txt", "hello\n"}};
    for (const auto& [name, bytes] : files) {
      WriteFile(folder + "/" + name, bytes);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.first);
    return out;
  }

  std::string folder;
  // A vector of pairs keeps the order of the list, which is the order the names are handed to the
  // peer programs. A map would sort them and put random.bin, not text.txt, at index 1.
  std::vector<std::pair<std::string, std::string>> files;
};

// Tests and extracts `zip` and checks every source comes back byte for byte.
void ExpectExtractsTo(const std::string& zip, const Sources& sources, const std::string& dest) {
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dest);
  EXPECT_TRUE(reader.TestAll());
  // A wrong count ends this helper but not the test that called it, so the next level or archive
  // in a loop is still checked.
  ASSERT_EQ(reader.EntryCount(), static_cast<int>(sources.files.size()));
  const auto result = reader_test::ExtractIntoMadeFolder(reader);
  EXPECT_EQ(result.outcome, Outcome::Done);
  EXPECT_TRUE(result.failed.empty());
  for (const auto& [name, bytes] : sources.files) {
    EXPECT_EQ(ReadFile(std::string(dest).append("/").append(name)), bytes) << name;
  }
}

bool Have(const char* program) { return testing_support::HaveProgram(program); }

TEST(ReaderPeers, InfoZipDeflatedAndStored) {
  // Both skips return from the function they stand in, so they belong in the test body, ahead of
  // any work.
  LOMRE_SKIP_LINUX_PEER();
  if (!Have("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  for (const char* level : {"-6", "-0"}) {
    SCOPED_TRACE(level);
    TempDir dir;
    Sources sources(dir);
    // The names are passed bare and zip runs inside the source folder, so the entries carry no
    // folder part and match Sources by name. Level -6 deflates and -0 stores.
    std::vector<std::string> args = {"zip", "-q", "-X", level, dir / "out.zip"};
    for (const auto& name : sources.Names()) args.push_back(name);
    testing_support::ProcessOptions options;
    options.workingDir = sources.folder;
    ASSERT_EQ(RunProcess(args, options).exitCode, 0);
    ExpectExtractsTo(dir / "out.zip", sources, dir / "dest");
  }
}

TEST(ReaderPeers, InfoZipStreamedWithDataDescriptors) {
  LOMRE_SKIP_LINUX_PEER();
  if (!Have("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  TempDir dir;
  Sources sources(dir);
  // Writing to a pipe, zip cannot seek back: sizes and CRC-32 follow the
  // data in descriptors and the local headers hold none.
  std::string command = "cd '" + sources.folder + "' && zip -q - ";
  // The names go into the shell command unquoted, separated by spaces; a source name with a space
  // or a shell character would break it.
  for (const auto& name : sources.Names()) command += name + " ";
  // cat keeps zip's output a pipe; redirected straight into the file, it could be seekable. The /
  // binds tighter than +, so the path is joined before the quotes are added.
  command += "| cat > '" + dir / "streamed.zip" + "'";
  ASSERT_EQ(RunShell(command).exitCode, 0);
  {
    TArchiveReader reader;
    reader.SetZipName(dir / "streamed.zip");
    reader.ReadDirectory();
    ASSERT_EQ(reader.EntryCount(), 4);
    // Index 1 is text.txt, the second source. Without this check the test could pass on an archive
    // that has no descriptors at all.
    EXPECT_NE(reader.Entries()[1].flags & archive::kFlagDataDescriptor, 0);
  }
  ExpectExtractsTo(dir / "streamed.zip", sources, dir / "dest");
}

TEST(ReaderPeers, InfoZipFromStandardInput) {
  LOMRE_SKIP_LINUX_PEER();
  if (!Have("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  TempDir dir;
  const std::string data = RandomBytes(100000, 3) + std::string(100000, 'z');
  testing_support::ProcessOptions options;
  options.input = data;
  // With no names given and both ends piped, zip works as a filter: it packs standard input into a
  // single entry named "-", which is why the extracted file is "dest/-".
  const auto result = RunShell("zip -q | cat > '" + dir / "stdin.zip" + "'", options);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  TArchiveReader reader;
  reader.SetZipName(dir / "stdin.zip");
  reader.SetDestDir(dir / "dest");
  EXPECT_TRUE(reader.TestAll());
  EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome, Outcome::Done);
  EXPECT_EQ(ReadFile(dir / "dest/-"), data);
}

TEST(ReaderPeers, PythonZipfileDeflatedStoredAndZip64) {
  LOMRE_SKIP_LINUX_PEER();
  if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  Sources sources(dir);
  // force_zip64 writes the Zip64 fields even for these small files, so that form is read without
  // gigabytes of data. The second argument of zf.write keeps the source folder out of the entry
  // name.
  const std::string script = R"(
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
names = sys.argv[3:]
for method, suffix in ((zipfile.ZIP_DEFLATED, "deflated"), (zipfile.ZIP_STORED, "stored")):
    with zipfile.ZipFile(out + "/" + suffix + ".zip", "w", method) as zf:
        for name in names:
            zf.write(os.path.join(src, name), name)
with zipfile.ZipFile(out + "/zip64.zip", "w", zipfile.ZIP_DEFLATED, allowZip64=True) as zf:
    for name in names:
        with open(os.path.join(src, name), "rb") as f, zf.open(name, "w", force_zip64=True) as w:
            w.write(f.read())
)";
  // With -c, sys.argv[0] is "-c", so the source folder is argv[1], the output folder argv[2] and
  // the names start at argv[3].
  std::vector<std::string> args = {"python3", "-c", script, sources.folder, dir.path()};
  for (const auto& name : sources.Names()) args.push_back(name);
  const auto result = RunProcess(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* zip : {"deflated.zip", "stored.zip", "zip64.zip"}) {
    SCOPED_TRACE(zip);
    // Each archive gets its own folder, such as "dest-stored.zip", so files left by one cannot
    // stand in for those of the next.
    ExpectExtractsTo(dir / zip, sources, dir / (std::string("dest-") + zip));
  }
}

TEST(ReaderPeers, PythonZipfileFolderEntriesCountWithoutCreatingAnything) {
  LOMRE_SKIP_LINUX_PEER();
  if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as zf:
    zf.writestr("folder/", b"")
    zf.writestr("folder/inner.txt", b"inner\n")
)";
  ASSERT_EQ(RunProcess({"python3", "-c", script, dir / "folders.zip"}).exitCode, 0);
  TArchiveReader reader;
  reader.SetZipName(dir / "folders.zip");
  reader.SetDestDir(dir / "dest");
  EXPECT_TRUE(reader.TestAll());
  EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome, Outcome::Done);
  // "folder/inner.txt" lands directly in DestDir under its last part, and the entry "folder/"
  // leaves nothing behind.
  EXPECT_EQ(ListFolder(dir / "dest"), std::vector<std::string>{"inner.txt"});
}

// Round trip through this program's own writer.
class ReaderWriterRoundTrip : public ::testing::Test {
 protected:
  std::string Pack(const std::vector<std::string>& files) {
    // A source the writer skipped has no entry, so the count shows it. EXPECT is used because
    // ASSERT cannot return from a function that gives back a string.
    EXPECT_EQ(writer_test::PackToFile(dir_ / "packed.zip", files).entries.size(), files.size());
    return dir_ / "packed.zip";
  }

  TempDir dir_;
};

TEST_F(ReaderWriterRoundTrip, OneFileComesBackWithItsBytesTimeAndState) {
  const std::string source = dir_ / "report.txt";
  const std::string bytes = RandomBytes(70000, 11) + std::string(70000, 'r');
  WriteFile(source, bytes);
  // An odd second: the archive keeps two-second steps.
  const std::int64_t when = 1650000001;
  // Set after the write, which would renew the time, and before the file becomes read-only.
  ASSERT_TRUE(testing_support::SetLastWriteTime(source, when));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
  const std::string zip = Pack({source});

  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dir_ / "out");
  EXPECT_TRUE(reader.TestAll());
  ASSERT_EQ(reader.EntryCount(), 1);
  EXPECT_EQ(reader.EntryFileName(0), "report.txt");
  EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome, Outcome::Done);

  const std::string extracted = dir_ / "out/report.txt";
  EXPECT_EQ(ReadFile(extracted), bytes);
  const auto time = platform::LastWriteTime(extracted);
  ASSERT_TRUE(time.has_value());
  // In two-second steps 1650000001 comes back as 1650000000 or 1650000002, one second off either
  // way.
  EXPECT_LE(std::llabs(time->seconds - when), 2);
  EXPECT_TRUE(platform::IsReadOnly(extracted));
}

TEST_F(ReaderWriterRoundTrip, OemAndUtf8NamesComeBackUnchanged) {
  const std::vector<std::string> names = {"Søknad.txt", "Αθήνα.txt", "Åse.txt"};
  std::vector<std::string> files;
  for (const auto& name : names) {
    files.push_back(dir_ / name);
    // Each file holds its own name, so two files swapped on the way show up as wrong bytes.
    WriteFile(files.back(), name);
  }
  const std::string zip = Pack(files);
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dir_ / "out");
  EXPECT_TRUE(reader.TestAll());
  ASSERT_EQ(reader.EntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.EntryFileName(i), names[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome, Outcome::Done);
  for (const auto& name : names) {
    EXPECT_EQ(ReadFile(dir_ / ("out/" + name)), name);
  }
}

TEST_F(ReaderWriterRoundTrip, EmptyListGivesAnArchiveThatDoesNotPass) {
  EXPECT_EQ(writer_test::PackToFile(dir_ / "empty.zip", {}).entries.size(), 0U);
  TArchiveReader reader;
  reader.SetZipName(dir_ / "empty.zip");
  // An archive without entries gives false rather than an exception, and the test needs no
  // DestDir.
  EXPECT_FALSE(reader.TestAll());
  EXPECT_EQ(reader.EntryCount(), 0);
}

}  // namespace
