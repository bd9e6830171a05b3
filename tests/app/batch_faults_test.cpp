// The exit codes a full disk and an unreadable container come to on the
// console build's command line, made in-process under the batch through the
// cipher component it hands its jobs (the faults themselves, stage by stage,
// are JobFaultsTest's).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/batch.h"
#include "faulty_crypt.h"
#include "folder_snapshot.h"
#include "scoped_env.h"
#include "test_support.h"
#include "tmpdir_test.h"

using testing_support::FaultPlan;
using testing_support::FaultyCrypt;
using testing_support::RandomBytes;
using testing_support::SnapshotOf;
using testing_support::WriteFile;

namespace {

// The test seals one good container, then runs seal, open, check and list in-process, each with a
// planned fault, and compares the exit code, the error text and the work folder before and after.
// RunBatch hands the plan to the batch through the cipher factory and catches both output streams
// in temporary files. The good container has to come first, because its size decides where the
// read faults are placed.
struct BatchRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The batch leaves the position at the end of what it wrote, so without the rewind nothing would
// be read. The rewind also gives the repositioning that C requires between writing and reading one
// stream.
std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// An empty plan gives a run without faults. Both streams are read back before the function
// returns, since their owners close them on the way out and a temporary file vanishes when closed.
BatchRun RunBatch(const std::vector<std::string>& args, const FaultPlan& plan) {
  jobs::JobServices services;
  services.cryptFactory = FaultyCrypt::Factory(plan);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
  BatchRun run;
  run.exitCode = app::RunBatch(args, out.get(), err.get(), services);
  run.out = Contents(out.get());
  run.err = Contents(err.get());
  return run;
}

class BatchFaultsTest : public testing_support::TmpdirTest {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha\n");
    WriteFile(work_ / "big.bin", RandomBytes(std::size_t{1} << 20, 3));
    // This old container stands at the path every seal case writes to, so a failed seal that
    // replaced or damaged it would change the snapshot.
    WriteFile(work_ / "sealed.orvlomre", "the old container");
  }

  testing_support::ScopedTmpdir tmpdir_{tmp_.path()};
};

TEST_F(BatchFaultsTest, ExitCodesOfFaults) {
  // A container to open, sealed without a fault.
  const std::string container = work_ / "good.orvlomre";
  const BatchRun sealed =
      RunBatch({"-encrypt", "-password=pw",
                "-files=" + (work_ / "a.txt") + ";" + (work_ / "big.bin"), "-to_file=" + container},
               {});
  ASSERT_EQ(sealed.exitCode, app::kExitDone) << sealed.out << sealed.err;
  const std::uint64_t containerSize = testing_support::ReadFile(container).size();
  std::filesystem::create_directories(work_ / "open");
  // The open cases would extract over this file; its old contents must survive their failure.
  WriteFile(work_ / "open/a.txt", "the old a.txt");

  // A limit of 4096 bytes is reached within big.bin's data, as a.txt has only 6 bytes.
  const auto fullAfter = [](std::uint64_t bytes, int error) {
    FaultPlan plan;
    plan.writeLimit = bytes;
    plan.writeError = error;
    return plan;
  };
  // The container holds a.txt first, then 1 MiB of big.bin; the last 64
  // KiB are read with the directory.
  const auto unreadable = [](std::uint64_t from, std::uint64_t to) {
    FaultPlan plan;
    plan.unreadable = {{from, to}};
    return plan;
  };
  const std::vector<std::string> sealArgs = {
      "-password=pw", "-files=" + (work_ / "a.txt") + ";" + (work_ / "big.bin"),
      "-to_file=" + (work_ / "sealed.orvlomre")};
  const std::vector<std::string> openArgs = {"-password=pw", "-file=" + container,
                                             "-to_folder=" + (work_ / "open")};
  const std::vector<std::string> fileArgs = {"-password=pw", "-file=" + container};
  const std::string readError = std::error_code(EIO, std::generic_category()).message();

  // A failed job's one line on standard error.
  const std::string cannotWrite = "lomre: cannot write " + (work_ / "sealed.orvlomre") + ": ";
  const std::string cannotRead = "lomre: cannot read " + container + ": Input/output error\r\n";
  // Either errNamesTheReadError is set and standard error need only contain the system's read
  // error, or err is the exact text expected, empty included.
  struct Case {
    const char* name;
    std::string mode;
    FaultPlan plan;
    int exitCode;
    bool errNamesTheReadError;
    std::string err;  // when it does not
  };
  // Where the fault lies decides the code: an unreadable directory ends open and check with
  // kExitJobFailed, unreadable entry data with kExitUsage. Offset 200000 lies inside big.bin, well
  // before the last 64 KiB of a container of over 1 MiB, so the directory still reads. Listing
  // succeeds with that same fault.
  const std::vector<Case> cases = {
      {"seal, disk full in the data", "-encrypt", fullAfter(4096, ENOSPC), app::kExitJobFailed,
       false, cannotWrite + "No space left on device\r\n"},
      {"seal, write error in the data", "-encrypt", fullAfter(4096, EIO), app::kExitJobFailed,
       false, cannotWrite + "Input/output error\r\n"},
      {"seal, disk full at the commit", "-encrypt",
       [] {
         FaultPlan plan;
         plan.commitError = ENOSPC;
         return plan;
       }(),
       app::kExitJobFailed, false, cannotWrite + "No space left on device\r\n"},
      {"open, the directory unreadable", "-decrypt", unreadable(containerSize - 40, containerSize),
       app::kExitJobFailed, false, cannotRead},
      {"open, entry data unreadable", "-decrypt", unreadable(200000, 200001), app::kExitUsage, true,
       ""},
      {"check, the directory unreadable", "-test", unreadable(containerSize - 40, containerSize),
       app::kExitJobFailed, false, cannotRead},
      {"check, entry data unreadable", "-test", unreadable(200000, 200001), app::kExitUsage, true,
       ""},
      {"list, entry data unreadable", "-list", unreadable(200000, 200001), app::kExitDone, false,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{c.mode};
    const auto& rest = c.mode == "-encrypt" ? sealArgs : c.mode == "-decrypt" ? openArgs : fileArgs;
    args.insert(args.end(), rest.begin(), rest.end());
    // Taken anew for each case, so a case is judged only by what its own run changed.
    const auto before = SnapshotOf(work_.path());
    const BatchRun run = RunBatch(args, c.plan);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.errNamesTheReadError) {
      EXPECT_NE(run.err.find(readError), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    // A folder's time changes with a temporary file made and removed in it.
    auto after = SnapshotOf(work_.path());
    // Only the time of the folder itself is evened out; the entries inside it are still compared
    // in full.
    after.at("open").mtimeNs = before.at("open").mtimeNs;
    EXPECT_EQ(after, before);
  }
}

}  // namespace
