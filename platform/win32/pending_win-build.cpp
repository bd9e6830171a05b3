// Throwaway stand-ins for the platform layer's Windows units that are not in
// this branch yet, so that lomre.exe links. Each one fails cleanly: an
// error, false, nothing, or EFileError with ENOSYS. This file goes when the
// real units arrive.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/descriptor_limit.h"
#include "platform/dir_search.h"
#include "platform/dos_time.h"
#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/file_handle.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/install_step.h"
#include "platform/interrupt_cleanup.h"
#include "platform/local_time.h"
#include "platform/open_file_info.h"
#include "platform/open_folder.h"
#include "platform/replace_file.h"
#include "platform/secret_input.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "platform/write_target.h"

namespace platform {

namespace {

// Methods that report failure by return value hand this code back; those that cannot go through
// RaiseMissing, which wraps the same code in an EFileError. It is in the generic category, so it
// compares equal to std::errc::function_not_supported (ENOSYS).
std::error_code Missing() { return std::make_error_code(std::errc::function_not_supported); }

// Because this never returns, functions with a result, such as File::Read or File::Position, can
// consist of this call alone without a return statement.
[[noreturn]] void RaiseMissing(const std::string& what) { throw EFileError(Missing(), what); }

}  // namespace

// file_handle
EFileError::EFileError(std::error_code code, const std::string& what)
    : std::system_error(code, what) {}
// The number is read as an errno value, not as a Windows error code: ENOSPC passed here compares
// equal to std::errc::no_space_on_device, so IsNoRoom recognises it. A Windows error has to come
// in through the overload above, which keeps the category of the code it is given.
EFileError::EFileError(int errorNumber, const std::string& what)
    : std::system_error(errorNumber, std::generic_category(), what) {}
bool IsNoRoom(const std::error_code& code) {
  // Comparing with std::errc goes through the code's own category, so a system error also matches
  // where its category maps it to one of these two conditions, not only an errno value.
  return code == std::errc::no_space_on_device || code == std::errc::file_too_large;
}
// Throws before any File exists, so the destructor does not run for it; only the members already
// built are destroyed.
File::File(const std::string& path, Mode /*mode*/) : path_(path) { RaiseMissing(path); }
File::File(NativeHandle /*handle*/, std::string path) : path_(std::move(path)) {
  // Uses the member, since the parameter of nearly the same name has already been moved from. The
  // handle is neither stored nor closed before the throw, so it stays the caller's to close.
  RaiseMissing(path_);
}
File::~File() = default;
// The source is left with kNoHandle, so two File objects never hold the same handle after a move.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}
File& File::operator=(File&& other) noexcept {
  // The exchange empties the source first and then stores its old handle here. If both are the
  // same object, the handle is therefore put back rather than lost.
  handle_ = std::exchange(other.handle_, kNoHandle);
  path_ = std::move(other.path_);
  return *this;
}
// Unlike the constructor, this reports the failure by its result and leaves `out` as it was.
std::error_code File::TryOpen(const std::string& /*path*/, Mode /*mode*/, File& /*out*/) {
  return Missing();
}
std::size_t File::Read(void* /*buffer*/, std::size_t /*size*/) { RaiseMissing(path_); }
std::size_t File::ReadFull(void* /*buffer*/, std::size_t /*size*/) { RaiseMissing(path_); }
std::size_t File::Write(const void* /*buffer*/, std::size_t /*size*/) { RaiseMissing(path_); }
void File::Seek(std::uint64_t /*offset*/) { RaiseMissing(path_); }
std::uint64_t File::Position() const { RaiseMissing(path_); }
std::uint64_t File::Size() const { RaiseMissing(path_); }
// Failure is a plain false here, where Sync and the reading and writing methods throw; a caller
// has to look at the result.
bool File::SetLastWriteSeconds(std::int64_t /*unixSeconds*/) { return false; }
void File::Sync() { RaiseMissing(path_); }
// Does not throw, unlike Sync, and changes neither the handle nor the path.
void File::Close() {}

// open_folder
OpenFolder::OpenFolder(const std::string& path, Rights /*rights*/) : path_(path) {
  // No object comes out of this constructor, so callers meet the EFileError here, before they can
  // use the methods below.
  RaiseMissing(path);
}
OpenFolder::~OpenFolder() = default;
// Other rather than Missing, which would tell the caller that the name is free.
OpenFolder::Kind OpenFolder::KindOf(const std::string& /*name*/) const { return Kind::Other; }
bool OpenFolder::IsReadOnlyFile(const std::string& /*name*/) const { return false; }
std::error_code OpenFolder::CreateExclusive(const std::string& /*name*/, File& /*out*/) const {
  return Missing();
}
// With a limit of 0, even a name of one character counts as too long.
std::size_t OpenFolder::NameMax() const { return 0; }
bool OpenFolder::MayReplace(const std::string& /*name*/) const { return false; }
std::error_code OpenFolder::PrepareInstall(const std::string& /*from*/, const std::string& /*to*/,
                                           bool /*readOnly*/) const {
  return Missing();
}
std::error_code OpenFolder::RenameReplace(const std::string& /*from*/,
                                          const std::string& /*to*/) const {
  return Missing();
}
std::error_code OpenFolder::Remove(const std::string& /*name*/) const { return Missing(); }

// atomic_file
AtomicFile::AtomicFile(const std::string& target, Visibility visibility)
    : target_(target), visibility_(visibility), folder_(FolderPart(target)) {}
AtomicFile::~AtomicFile() = default;
void AtomicFile::Commit(bool /*durable*/) { RaiseMissing(target_); }

// install_step
InstallStep::InstallStep(OpenFolder& folder, bool refuseExchange)
    : folder_(folder), refuseExchange_(refuseExchange) {
  // The references are bound before this throws, so the error can name the folder; nothing in the
  // folder has been touched by then.
  RaiseMissing(folder.Path());
}
InstallStep::~InstallStep() = default;
std::error_code InstallStep::Place(const std::string& /*from*/, const std::string& /*to*/) {
  return Missing();
}
// Place fails without moving anything, so Commit has nothing to keep and Undo nothing to put back.
void InstallStep::Commit() {}
void InstallStep::Undo() {}

// interrupt_cleanup
void InstallInterruptCleanup() {}
// Neither argument is recorded, so the object has nothing to remove when it is destroyed or when
// an interrupt comes.
RemoveOnInterrupt::RemoveOnInterrupt(const OpenFolder& /*folder*/, std::string /*name*/) {}
RemoveOnInterrupt::~RemoveOnInterrupt() = default;
// The null pointer means that the folder was not made; test it before use, as no exception tells
// of the failure.
std::unique_ptr<RemoveOnInterrupt> RemoveOnInterrupt::MakeFolder(const std::string& /*path*/) {
  return nullptr;
}
HoldInterrupts::HoldInterrupts() = default;
HoldInterrupts::~HoldInterrupts() = default;

// code_page
std::optional<std::string> Utf8ToAnsi(std::string_view /*utf8*/) { return std::nullopt; }
// The result type has no place for an error, so this and the two conversions below give an empty
// string for any input, while Utf8ToAnsi can say nullopt.
std::string AnsiToUtf8(std::string_view /*ansi*/) { return {}; }
std::string AnsiToOem(std::string_view /*ansi*/) { return {}; }
std::string OemToAnsi(std::string_view /*oem*/) { return {}; }
bool IsValidUtf8(std::string_view /*text*/) { return false; }

// descriptor_limit
std::size_t SpareDescriptors() { return 0; }

// dir_search
std::vector<FolderEntry> ListFolderEntries(const std::string& /*folder*/) { return {}; }
// Not even the pattern "*" matches, which agrees with ListFolderEntries finding no entries.
bool WildcardMatch(std::string_view /*pattern*/, std::string_view /*name*/) { return false; }

// dos_time
std::uint32_t UnixToDosDateTime(std::int64_t /*unixSeconds*/) { return kInvalidDosDateTime; }
// The two directions signal failure differently: this one by nullopt, the one above by the
// reserved value kInvalidDosDateTime, which must be compared for.
std::optional<std::int64_t> DosDateTimeToUnix(std::uint32_t /*dosDateTime*/) {
  return std::nullopt;
}

// environment
std::optional<std::string> EnvironmentVariable(const std::string& /*name*/) { return std::nullopt; }
std::string HomeFolder() { return {}; }

// executable_path
std::string ExecutablePath() { return {}; }

// file_lock
bool CanOpenExclusively(const std::string& /*path*/) { return false; }

// file_system
bool FileExists(const std::string& /*path*/) { return false; }
bool DirectoryExists(const std::string& /*path*/) { return false; }
// Agrees with the two checks above: a path that is neither file nor folder does not exist either.
bool PathExists(const std::string& /*path*/) { return false; }
std::string CurrentFolder() { return {}; }
std::string FileNamePart(const std::string& /*path*/) { return {}; }
// AtomicFile's constructor initialises folder_ from this result, so a change here changes what
// that constructor receives.
std::string FolderPart(const std::string& /*path*/) { return {}; }
std::string JoinPath(const std::string& /*folder*/, const std::string& /*name*/) { return {}; }
std::string WithTrailingSeparator(std::string /*path*/) { return {}; }
std::string WithoutTrailingSeparator(std::string /*path*/) { return {}; }
bool IsReadOnly(const std::string& /*path*/) { return false; }
bool ApplyAttributes(const std::string& /*path*/, std::uint32_t /*attributes*/) { return false; }
std::optional<FileTime> LastWriteTime(const std::string& /*path*/) { return std::nullopt; }
// nullopt keeps an unknown size apart from a size of 0, which is a valid answer for an empty file.
std::optional<std::uint64_t> FileSize(const std::string& /*path*/) { return std::nullopt; }
bool RemoveFile(const std::string& /*path*/) { return false; }
bool RemoveEmptyFolder(const std::string& /*path*/) { return false; }
bool CreateDirectories(const std::string& /*path*/) { return false; }

// local_time
std::tm LocalTime(std::chrono::system_clock::time_point /*moment*/) { return {}; }

// open_file_info
std::optional<OpenFileInfo> DescribeOpenFile(const File& /*file*/) { return std::nullopt; }

// replace_file
std::optional<std::string> ReadWholeFile(const std::string& /*path*/, bool* missing,
                                         LinkPolicy /*links*/) {
  // `missing` is optional, so null is allowed. Where given, it is set to false, so that the
  // nullopt below reads as a failure to read and not as a file that does not exist.
  if (missing != nullptr) {
    *missing = false;
  }
  return std::nullopt;
}
// False means that nothing was written; what the file held before is still there.
bool ReplaceFileContents(const std::string& /*path*/, const std::string& /*bytes*/) {
  return false;
}
bool ReplacePrivateFileContents(const std::string& /*path*/, const std::string& /*bytes*/) {
  return false;
}

// secret_input
SecretLine ReadFirstLineOfFile(const std::string& /*path*/) { return {std::nullopt, "ENOSYS"}; }
SecretLine ReadFirstLineOfDescriptor(int /*fd*/) { return {std::nullopt, "ENOSYS"}; }
// Returns no line, with the reason as text beside it, as the two readers above do; the prompt is
// not shown.
SecretLine AskOnTerminal(const std::string& /*prompt*/) { return {std::nullopt, "ENOSYS"}; }

// standard_streams: nothing to fill, so the program goes on.
bool FillClosedStandardDescriptors() { return true; }
// Matches FillClosedStandardDescriptors, which fills nothing: no descriptor is reported as having
// been closed.
bool StandardDescriptorWasClosed(int /*fd*/) { return false; }

// terminal
bool IsTerminal(std::FILE* /*stream*/) { return false; }
// 0 stands for no known width, in line with IsTerminal saying false; do not divide by it or wrap
// text to it unchecked.
unsigned TerminalColumns(std::FILE* /*stream*/) { return 0; }

// write_target
WriteTarget ExamineWriteTarget(const std::string& path) {
  // Gives the path back unchanged and marks the outcome in the kind, so the caller must check for
  // Unresolved; nothing is thrown.
  return {path, WriteTarget::Kind::Unresolved};
}

}  // namespace platform
