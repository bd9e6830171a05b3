// The console build's failure texts, all of them in this one file.
#include "app/failure_texts.h"

#include "archive/archive_error.h"

namespace app {

namespace {

// Turns a failed job's record, or an exception that no job caught, into one line of text for the
// caller to write. FailureLine picks the sentence by the failure's kind and fills it from the
// helpers here: the task's verb, the file's name, and a cause taken from the skip reason, the
// target's kind or the system's error code. Nothing is kept between calls, so their order does not
// matter. The switches have no default; the text after each one answers for a value that no case
// returned on.
constexpr const char* kLineEnd = "\r\n";

const char* Verb(Task task) {
  switch (task) {
    case Task::Seal:
      return "seal";
    case Task::Open:
      return "open";
    case Task::Check:
      return "check";
    case Task::List:
      return "list";
  }
  return "open";
}

// Why a file of the list was left out of a seal.
std::string SkipText(archive::SkipReason skip, const std::error_code& code) {
  switch (skip) {
    case archive::SkipReason::ListedTwice:
      return "it is listed twice";
    case archive::SkipReason::EmptyEntry:
      return "the list has an empty entry";
    case archive::SkipReason::Folder:
      return "it is a folder";
    case archive::SkipReason::NotRegular:
      return "it is not a regular file";
    case archive::SkipReason::NotFound:
      // Goes through CauseText with a code made for the purpose, so a missing file reads "No such
      // file or directory" here just as it does when a read fails.
      return CauseText(std::make_error_code(std::errc::no_such_file_or_directory));
    case archive::SkipReason::NoMatch:
      return "no file matches the pattern";
    case archive::SkipReason::InvalidName:
      return "its name is not valid UTF-8";
    case archive::SkipReason::SeparatorInName:
      return "its name holds a \"\\\"";
    case archive::SkipReason::NameTaken:
      return "a file of the same name is already packed";
    case archive::SkipReason::CannotOpen:
      // A zero code means success, and CauseText would put the system's success message after the
      // colon as if it were the cause; hence the fixed text.
      return code ? CauseText(code) : "it cannot be opened";
  }
  return "it cannot be packed";
}

// Why the container may not be written where it was asked for.
const char* TargetText(platform::WriteTarget::Kind target) {
  switch (target) {
    case platform::WriteTarget::Kind::New:
    // These two kinds name no obstacle, so they share the general text after the switch.
    case platform::WriteTarget::Kind::Regular:
      break;
    case platform::WriteTarget::Kind::ReadOnly:
      return "the file is read-only";
    case platform::WriteTarget::Kind::Folder:
      return "it is a folder";
    case platform::WriteTarget::Kind::Special:
      return "it is not a regular file";
    case platform::WriteTarget::Kind::Unresolved:
      return "the link leads to no file";
    case platform::WriteTarget::Kind::LinkRefused:
      return "the system refuses to follow the link";
    case platform::WriteTarget::Kind::OthersFile:
      return "the file belongs to another user";
  }
  return "it cannot be written";
}

// " (and N more)" when more files failed the same way.
std::string More(std::size_t others) {
  // `others` does not count the file the line already names: 0 adds nothing, 1 gives " (and 1 more
  // file)", 3 gives " (and 3 more files)".
  if (others == 0) {
    return {};
  }
  return " (and " + std::to_string(others) + (others == 1 ? " more file)" : " more files)");
}

// The file as the line names it; an empty name is shown as such, so the
// line still reads.
std::string Named(const std::string& file) { return file.empty() ? "\"\"" : file; }

std::string Line(const std::string& text) { return "lomre: " + text + kLineEnd; }

}  // namespace

std::string CauseText(const std::error_code& code) {
  // A row pairs a portable condition with its fixed text. An error that matches no row is
  // described by the system's own message instead, so adding a row is enough to fix the wording of
  // another error.
  struct Known {
    std::errc condition;
    const char* text;
  };
  // The system's own words differ between systems (and languages); these
  // are the ones a user meets, said alike everywhere.
  static constexpr Known kKnown[] = {
      {std::errc::no_space_on_device, "No space left on device"},
      {std::errc::permission_denied, "Permission denied"},
      {std::errc::operation_not_permitted, "Operation not permitted"},
      {std::errc::no_such_file_or_directory, "No such file or directory"},
      {std::errc::not_a_directory, "Not a directory"},
      {std::errc::is_a_directory, "Is a directory"},
      {std::errc::read_only_file_system, "Read-only file system"},
      {std::errc::file_too_large, "File too large"},
      {std::errc::filename_too_long, "File name too long"},
      {std::errc::io_error, "Input/output error"},
      {std::errc::too_many_files_open, "Too many open files"},
      {std::errc::device_or_resource_busy, "Device or resource busy"},
      {std::errc::bad_file_descriptor, "Bad file descriptor"},
  };
  for (const Known& known : kKnown) {
    // This compares a code with a condition, which asks the code's category whether they are
    // equivalent. A system's own error number therefore matches when its category maps it to that
    // condition, even if the numbers differ.
    if (code == known.condition) {
      return known.text;
    }
  }
  std::string text = code.message();
  // Windows' messages end in a full stop and a line end.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    // Takes one character per turn, in whatever order they stand: "Access is denied.\r\n" loses
    // the line feed, the carriage return and then the full stop.
    text.pop_back();
  }
  // A message made up only of stripped characters would leave the line ending in a bare colon.
  return text.empty() ? "unknown error" : text;
}

std::string FailureLine(Task task, const jobs::JobFailure& failure) {
  const std::string verb = Verb(task);
  const std::string file = Named(failure.file);
  // Without this, sealing with no target would report that it cannot write "", which helps nobody
  // find the missing option. The test needs the raw failure.file, because Named has already turned
  // an empty name into two quote marks in `file`.
  const bool noTarget = task == Task::Seal && failure.file.empty() &&
                        (failure.kind == jobs::FailureKind::CannotWrite ||
                         failure.kind == jobs::FailureKind::TargetRefused);
  if (noTarget) {
    return Line("cannot seal: no container to write (-to_file)");
  }
  switch (failure.kind) {
    // The batch run asks for a line on every outcome but Done, so a result whose kind is still
    // None gets the general sentence at the end.
    case jobs::FailureKind::None:
      break;
    case jobs::FailureKind::CipherUnavailable:
      return Line("cannot " + verb + ": the cipher component cannot be created");
    case jobs::FailureKind::Cipher:
      return Line("cannot " + verb + " " + file + ": the cipher failed");
    case jobs::FailureKind::WrongPassword:
      return Line("cannot " + verb + " " + file + ": wrong password or damaged container");
    case jobs::FailureKind::DamagedEntry:
      return Line("cannot " + verb + " " + file + ": damaged container (an entry fails its check)");
    case jobs::FailureKind::CannotRead:
      return Line("cannot read " + file + ": " + CauseText(failure.code));
    case jobs::FailureKind::CannotWrite:
      return Line("cannot write " + file + ": " + CauseText(failure.code));
    case jobs::FailureKind::TargetRefused:
      return Line("cannot write " + file + ": " + TargetText(failure.target));
    case jobs::FailureKind::NothingToSeal:
      return Line("cannot seal: the list names no file (-files)");
    case jobs::FailureKind::NotPacked:
      // An empty entry has no name to show, so the file is left out of the sentence. With two
      // others it reads "cannot seal: the list has an empty entry (and 2 more files)".
      if (failure.skip == archive::SkipReason::EmptyEntry) {
        return Line("cannot seal: " + SkipText(failure.skip, failure.code) + More(failure.others));
      }
      return Line("cannot seal " + file + ": " + SkipText(failure.skip, failure.code) +
                  More(failure.others));
    case jobs::FailureKind::SourceChanged:
      return Line("cannot seal " + file + ": it changed while it was packed");
    case jobs::FailureKind::NotExtracted:
      return Line("cannot write " + file + ": it cannot be created or replaced" +
                  More(failure.others));
    case jobs::FailureKind::StillLocked:
      return Line("cannot " + verb + ": a file stays locked by another program");
    case jobs::FailureKind::Cancelled:
      return Line("cannot " + verb + ": the job was stopped");
  }
  return Line("cannot " + verb + ": the job failed");
}

std::string UnhandledFailureLine(const std::exception& failure) {
  // The pointer form of the cast gives null for any other exception type instead of throwing. With
  // an empty path there is no file to name, so that case also falls back to what().
  if (const auto* full = dynamic_cast<const archive::ECantWriteUCF*>(&failure);
      full != nullptr && !full->path().empty()) {
    return Line("cannot write " + full->path() + ": " + CauseText(full->code()));
  }
  // Goes out without the "lomre: " that Line puts in front of the other texts.
  return std::string(failure.what()) + kLineEnd;
}

}  // namespace app
