// The console build's table of failure texts, row by row: every kind of
// failure a job reports, every reason a file is left out of a seal, every
// refused target, and the causes said alike on every system.
#include "app/failure_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_error.h"

namespace {

using app::Task;
using jobs::FailureKind;
using jobs::JobFailure;

// The tests build failures by hand and compare the line app::FailureLine makes of each with its
// full expected text, so no job has to run. Errc, Of, Skipped and Refused fill in just the fields
// a kind of failure needs, the last two building on Of. The remaining tests cover the cause texts
// on their own and the lines for exceptions that escaped a job.
std::error_code Errc(std::errc value) { return std::make_error_code(value); }

// Fields not passed here keep JobFailure's own defaults. An empty file stands for a failure that
// names none, and a default code, whose value is zero, for one without a known cause.
JobFailure Of(FailureKind kind, std::string file = {}, std::error_code code = {}) {
  JobFailure failure;
  failure.kind = kind;
  failure.file = std::move(file);
  failure.code = code;
  return failure;
}

// The file is a.txt in every such failure, even for reasons whose line does not name it, such as
// an empty entry. The count in others is of further files besides the named one: 1 gives "(and 1
// more file)", 3 gives "(and 3 more files)".
JobFailure Skipped(archive::SkipReason skip, std::error_code code = {}, std::size_t others = 0) {
  JobFailure failure = Of(FailureKind::NotPacked, "a.txt", code);
  failure.skip = skip;
  failure.others = others;
  return failure;
}

// Passing an empty file makes the case where no container was named at all, which is worded
// differently from a refused path.
JobFailure Refused(platform::WriteTarget::Kind target, std::string file = "c.orvlomre") {
  JobFailure failure = Of(FailureKind::TargetRefused, std::move(file));
  failure.target = target;
  return failure;
}

TEST(FailureTexts, EveryRowOfTheTable) {
  using Skip = archive::SkipReason;
  using Target = platform::WriteTarget::Kind;
  // The expected line leaves out the "lomre: " prefix and the closing CR LF, which the loop adds
  // to every row.
  struct Row {
    const char* name;
    Task task;
    JobFailure failure;
    std::string line;
  };
  // Built apart from the table because Of does not set others; the named file and 2 more make
  // three files not written.
  JobFailure notExtracted = Of(FailureKind::NotExtracted, "out/a.txt");
  notExtracted.others = 2;
  // Some rows pin down which field wins. With an empty file, CannotWrite and TargetRefused both
  // speak of the missing -to_file, whatever the code or target says; with a name, the same
  // Unresolved target becomes "the link leads to no file". CannotOpen uses the code's cause and
  // falls back to "it cannot be opened" when the code is zero, while NotFound has its cause text
  // without any code. The task only changes the verb in "cannot seal", "cannot open", "cannot
  // check" or "cannot list"; read and write failures keep their own verb.
  const std::vector<Row> rows = {
      {"cipher unavailable", Task::Seal, Of(FailureKind::CipherUnavailable),
       "cannot seal: the cipher component cannot be created"},
      {"cipher failed", Task::Open, Of(FailureKind::Cipher, "b.orvlomre"),
       "cannot open b.orvlomre: the cipher failed"},
      {"wrong password, open", Task::Open, Of(FailureKind::WrongPassword, "b.orvlomre"),
       "cannot open b.orvlomre: wrong password or damaged container"},
      {"wrong password, check", Task::Check, Of(FailureKind::WrongPassword, "b.orvlomre"),
       "cannot check b.orvlomre: wrong password or damaged container"},
      {"wrong password, list", Task::List, Of(FailureKind::WrongPassword, "b.orvlomre"),
       "cannot list b.orvlomre: wrong password or damaged container"},
      {"damaged entry", Task::Check, Of(FailureKind::DamagedEntry, "b.orvlomre"),
       "cannot check b.orvlomre: damaged container (an entry fails its check)"},
      {"cannot read", Task::Open,
       Of(FailureKind::CannotRead, "b.orvlomre", Errc(std::errc::io_error)),
       "cannot read b.orvlomre: Input/output error"},
      {"cannot write, full disk", Task::Seal,
       Of(FailureKind::CannotWrite, "/mnt/usb/c.orvlomre", Errc(std::errc::no_space_on_device)),
       "cannot write /mnt/usb/c.orvlomre: No space left on device"},
      {"cannot write, no folder", Task::Seal,
       Of(FailureKind::CannotWrite, "no/c", Errc(std::errc::no_such_file_or_directory)),
       "cannot write no/c: No such file or directory"},
      {"no -to_file", Task::Seal,
       Of(FailureKind::CannotWrite, "", Errc(std::errc::no_such_file_or_directory)),
       "cannot seal: no container to write (-to_file)"},
      {"no -to_file, refused", Task::Seal, Refused(Target::Unresolved, ""),
       "cannot seal: no container to write (-to_file)"},
      {"target read-only", Task::Seal, Refused(Target::ReadOnly),
       "cannot write c.orvlomre: the file is read-only"},
      {"target a folder", Task::Seal, Refused(Target::Folder),
       "cannot write c.orvlomre: it is a folder"},
      {"target special", Task::Seal, Refused(Target::Special),
       "cannot write c.orvlomre: it is not a regular file"},
      {"target link loops", Task::Seal, Refused(Target::Unresolved),
       "cannot write c.orvlomre: the link leads to no file"},
      {"target link refused", Task::Seal, Refused(Target::LinkRefused),
       "cannot write c.orvlomre: the system refuses to follow the link"},
      {"target of another user", Task::Seal, Refused(Target::OthersFile),
       "cannot write c.orvlomre: the file belongs to another user"},
      {"nothing to seal", Task::Seal, Of(FailureKind::NothingToSeal),
       "cannot seal: the list names no file (-files)"},
      {"listed twice", Task::Seal, Skipped(Skip::ListedTwice),
       "cannot seal a.txt: it is listed twice"},
      {"empty entry", Task::Seal, Skipped(Skip::EmptyEntry),
       "cannot seal: the list has an empty entry"},
      {"a folder", Task::Seal, Skipped(Skip::Folder), "cannot seal a.txt: it is a folder"},
      {"not regular", Task::Seal, Skipped(Skip::NotRegular),
       "cannot seal a.txt: it is not a regular file"},
      {"not found", Task::Seal, Skipped(Skip::NotFound),
       "cannot seal a.txt: No such file or directory"},
      {"no match", Task::Seal, Skipped(Skip::NoMatch),
       "cannot seal a.txt: no file matches the pattern"},
      {"invalid name", Task::Seal, Skipped(Skip::InvalidName),
       "cannot seal a.txt: its name is not valid UTF-8"},
      {"separator in name", Task::Seal, Skipped(Skip::SeparatorInName),
       "cannot seal a.txt: its name holds a \"\\\""},
      {"name taken", Task::Seal, Skipped(Skip::NameTaken),
       "cannot seal a.txt: a file of the same name is already packed"},
      {"cannot open", Task::Seal, Skipped(Skip::CannotOpen, Errc(std::errc::permission_denied)),
       "cannot seal a.txt: Permission denied"},
      {"cannot open, no cause", Task::Seal, Skipped(Skip::CannotOpen),
       "cannot seal a.txt: it cannot be opened"},
      {"one more", Task::Seal, Skipped(Skip::NotFound, {}, 1),
       "cannot seal a.txt: No such file or directory (and 1 more file)"},
      {"three more", Task::Seal, Skipped(Skip::Folder, {}, 3),
       "cannot seal a.txt: it is a folder (and 3 more files)"},
      {"source changed", Task::Seal, Of(FailureKind::SourceChanged, "a.txt"),
       "cannot seal a.txt: it changed while it was packed"},
      {"not extracted", Task::Open, notExtracted,
       "cannot write out/a.txt: it cannot be created or replaced (and 2 more files)"},
      {"still locked", Task::Open, Of(FailureKind::StillLocked),
       "cannot open: a file stays locked by another program"},
      {"cancelled", Task::Seal, Of(FailureKind::Cancelled), "cannot seal: the job was stopped"},
      {"no failure named", Task::List, Of(FailureKind::None), "cannot list: the job failed"},
  };
  // The row's name goes with a mismatch, and EXPECT_EQ lets the loop go on, so one run shows every
  // wrong row.
  for (const Row& row : rows) {
    EXPECT_EQ(app::FailureLine(row.task, row.failure), "lomre: " + row.line + "\r\n") << row.name;
  }
}

// The first causes are compared word for word, since their text must not vary with the system. The
// wording of connection_refused is left to the system, so only its form is checked.
TEST(FailureTexts, CausesAreSaidAlikeEverywhere) {
  EXPECT_EQ(app::CauseText(Errc(std::errc::no_space_on_device)), "No space left on device");
  EXPECT_EQ(app::CauseText(Errc(std::errc::permission_denied)), "Permission denied");
  EXPECT_EQ(app::CauseText(Errc(std::errc::file_too_large)), "File too large");
  // A code built from the errno number in the generic category has to give the same text as the
  // one made from std::errc.
  EXPECT_EQ(app::CauseText(std::error_code(ENOSPC, std::generic_category())),
            "No space left on device");
  // Another cause in the system's words, without a trailing full stop or
  // line end.
  const std::string other = app::CauseText(Errc(std::errc::connection_refused));
  EXPECT_FALSE(other.empty());
  EXPECT_NE(other.back(), '.');
  EXPECT_NE(other.back(), '\n');
}

// Only an ECantWriteUCF with a path gets the "lomre: cannot write" form. Without one, or for
// another exception such as runtime_error, the line is what() followed by CR LF, with no prefix.
TEST(FailureTexts, UnhandledFailures) {
  // A full disk while extracting names the file and the cause; the text of
  // the exception stays what it was.
  const archive::ECantWriteUCF full("/mnt/usb/a.txt", Errc(std::errc::no_space_on_device));
  EXPECT_EQ(app::UnhandledFailureLine(full),
            "lomre: cannot write /mnt/usb/a.txt: No space left on device\r\n");
  // The cause and path reach the line through the exception's other data, not through what(),
  // which callers may still compare. EXPECT_STREQ compares the characters, where EXPECT_EQ would
  // compare two pointers.
  EXPECT_STREQ(full.what(), "Cant write uncompressed file");
  // Without a path it is described like any other failure.
  EXPECT_EQ(app::UnhandledFailureLine(archive::ECantWriteUCF()),
            "Cant write uncompressed file\r\n");
  EXPECT_EQ(app::UnhandledFailureLine(std::runtime_error("Cannot read file x")),
            "Cannot read file x\r\n");
}

}  // namespace
