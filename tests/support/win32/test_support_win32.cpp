// The tests' helpers on Windows: scratch folders under the temporary folder,
// processes started with CreateProcessW and their streams through pipes,
// file times through the platform layer, SHA-256 through the cipher library.
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "crypto/cipher_library.h"
#include "platform/file_handle.h"
#include "platform/win32/wide_text.h"
#include "platform_skips.h"
#include "test_support.h"

namespace testing_support {

namespace {

// Owns a HANDLE: closed when the owner goes away.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE Get() const { return handle_; }
  // For calls that fill in a handle. A handle already held would be overwritten without being
  // closed, so use it on an empty owner.
  HANDLE* Out() { return &handle_; }
  void Reset() {
    // Windows calls report "no handle" as either of these two values, depending on the call.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
    // Makes a second Reset, or the destructor after a Reset, do nothing.
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose one end the child inherits: `childReads` says which.
void MakePipe(OwnedHandle& read, OwnedHandle& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read.Out(), write.Out(), &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // CreatePipe made both ends inheritable. If the child also inherited our end of its input, it
  // would hold a writer to its own pipe and never see the end of the input.
  HANDLE ours = childReads ? write.Get() : read.Get();
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
}

// One argument quoted so that the C runtime's parser gives it back as it
// was: backslashes are literal except before a quote.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows whether they must be doubled.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Each backslash is doubled and one more escapes the quote: one backslash before a quote
      // becomes three, which the parser reads as one backslash and a literal quote.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows, so a trailing run is doubled; otherwise its last backslash would
  // escape that quote and the argument would run on into the next.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace

std::wstring CommandLineOf(const std::vector<std::string>& argv) {
  std::wstring commandLine;
  for (const auto& argument : argv) {
    if (!commandLine.empty()) commandLine.push_back(L' ');
    commandLine += Quoted(platform::Widen(argument));
  }
  return commandLine;
}

// Names are compared without case, as Windows does.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    // The block is a row of null-terminated strings, ended by an empty one.
    for (const wchar_t* e = strings; *e != L'\0'; e += wcslen(e) + 1) {
      entries.emplace_back(e);
    }
    FreeEnvironmentStringsW(strings);
  }
  auto nameOf = [](const std::wstring& entry) {
    // Names such as "=C:" start with "=": the name ends at the next one.
    const std::size_t eq = entry.find(L'=', 1);
    return entry.substr(0, eq);
  };
  // A copy, because the loop below appends while it walks through extra.
  std::vector<std::string> assignments = extra;
  for (const auto& assignment : extra) {
    // The temporary folder the tests give as $TMPDIR is %TMP% and %TEMP%
    // on Windows (GetTempPathW).
    if (assignment.starts_with("TMPDIR=")) {
      assignments.push_back("TMP=" + assignment.substr(7));
      assignments.push_back("TEMP=" + assignment.substr(7));
    }
  }
  // Later assignments win: each one first removes the entries of its name, including those added
  // by earlier rounds. "Path=x" thus replaces an inherited "PATH".
  for (const auto& assignment : assignments) {
    const std::wstring wide = platform::Widen(assignment);
    const std::wstring name = nameOf(wide);
    std::erase_if(entries, [&](const std::wstring& entry) {
      return CompareStringOrdinal(nameOf(entry).c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
    });
    entries.push_back(wide);
  }
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  // The extra null is the empty string that ends the block.
  block.push_back(L'\0');
  return block;
}

namespace {

// Everything the pipe gives until its writers are gone.
void DrainInto(HANDLE pipe, std::string& out) {
  char buffer[65536];
  DWORD n = 0;
  // Once the last write handle is closed and the pipe is empty, the read fails, which is the
  // normal end here. The leading colons pick the Windows call over this namespace's own ReadFile.
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    out.append(buffer, n);
  }
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the size the buffer would have needed, not a length written to it.
  if (length == 0 || length > MAX_PATH) {
    throw std::runtime_error("GetTempPathW failed");
  }
  std::string folder = platform::Narrow(std::wstring_view(base, length));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + "\\lomre-test-" + std::to_string(GetCurrentProcessId()) +
                                  "-" + std::to_string(GetTickCount64()) + "-" +
                                  std::to_string(attempt);
    // Creating the folder is also the test for whether the name is free, so two processes cannot
    // both take the same one.
    if (CreateDirectoryW(platform::Widen(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another attempt; other errors would come back with the
    // next name too.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  throw std::runtime_error("cannot make a folder under " + folder);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (options.uid) {
    throw std::runtime_error("running as another user needs POSIX");
  }
  // Owners close whatever was opened if a later step throws.
  OwnedHandle inRead, inWrite, outRead, outWrite, errRead, errWrite;
  MakePipe(inRead, inWrite, true);
  MakePipe(outRead, outWrite, false);
  MakePipe(errRead, errWrite, false);

  std::wstring commandLine = CommandLineOf(argv);
  std::wstring environment = EnvironmentBlock(options.extraEnv);
  const std::wstring folder = platform::Widen(options.workingDir);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.Get();
  startup.hStdOutput = outWrite.Get();
  startup.hStdError = errWrite.Get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + argv.at(0) + ": error " +
                             std::to_string(GetLastError()));
  }
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);
  // Only the child holds these ends now, so the reads below end with it.
  inRead.Reset();
  // If this process kept its write ends, the readers would never see the end of the output and the
  // joins below would hang.
  outWrite.Reset();
  errWrite.Reset();
  if (options.started) {
    options.started(static_cast<int>(info.dwProcessId));
  }

  ProcessResult result;
  // Both outputs are drained while the input is written. A child blocked on a full output pipe
  // would stop reading its input, and neither side could go on.
  std::thread errReader([&] { DrainInto(errRead.Get(), result.err); });
  std::thread outReader([&] { DrainInto(outRead.Get(), result.out); });
  if (options.input) {
    const std::string& in = *options.input;
    std::size_t done = 0;
    while (done < in.size()) {
      DWORD n = 0;
      // At most 1 MiB at a time, which also keeps the size within a DWORD.
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(in.size() - done, 1 << 20));
      // A child may exit or close its input before reading everything; the rest is dropped and the
      // run still counts.
      if (!::WriteFile(inWrite.Get(), in.data() + done, chunk, &n, nullptr) || n == 0) break;
      done += n;
    }
  }
  // Closing our end gives the child its end of input. Without options.input nothing was written,
  // so the child reads an empty stream.
  inWrite.Reset();
  // The strings in result belong to the reader threads until these joins. The readers end when
  // every process that inherited the write ends has closed them.
  outReader.join();
  errReader.join();
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  // A crash shows up as a negative number: 0xC0000005 becomes -1073741819.
  result.exitCode = static_cast<int>(code);
  return result;
}

ProcessResult RunShell(const std::string& command, const ProcessOptions&) {
  throw std::runtime_error("no /bin/sh inside Wine for: " + command);
}

bool HaveProgram(const std::string&) {
  // The peers the tests look for are Linux programs, out of reach here.
  return false;
}

bool RunningAsRoot() { return false; }

bool RunningOnWindows() { return true; }

std::string BuiltProgram(const std::string& name) {
  return std::string(LOMRE_BIN_DIR) + "/" + name + ".exe";
}

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function and the one in Windows does not.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string ShortNameOf(const std::string& path) {
  WIN32_FIND_DATAW found{};
  // The standard information level is needed, as the basic one leaves out the short name.
  HANDLE search = FindFirstFileExW(platform::Widen(path).c_str(), FindExInfoStandard, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return {};
  }
  FindClose(search);
  // Empty when the entry has no separate short name, the same result as for a path that is not
  // found.
  return platform::Narrow(found.cAlternateFileName);
}

int RunInChild(const std::function<int()>&) { throw std::runtime_error("needs fork"); }

ChildRun RunMeasuredInChild(const std::function<int()>&) { throw std::runtime_error("needs fork"); }

bool BecomeNobody() { return false; }

bool LimitFileSize(std::uint64_t) { return false; }

ProcessResult RunOnTerminal(const std::vector<std::string>&, const std::vector<TerminalExchange>&,
                            const ProcessOptions&) {
  throw std::runtime_error("needs a pseudo-terminal");
}

int MakeFolder(const std::string& path, unsigned) {
  return CreateDirectoryW(platform::Widen(path).c_str(), nullptr) ? 0 : -1;
}

bool SetLastWriteTime(const std::string& path, std::int64_t unixSeconds) {
  platform::File file;
  // A true result means the open failed.
  if (platform::File::TryOpen(path, platform::File::Mode::ReadWrite, file)) {
    return false;
  }
  return file.SetLastWriteSeconds(unixSeconds);
}

std::string Sha256Hex(const std::string& bytes) {
  static const char* const digits = "0123456789abcdef";
  const auto library = crypto::CipherLibrary::Open();
  if (!library) {
    throw std::runtime_error("no SHA-256 in the cipher library");
  }
  const std::string digest = library->Hash(crypto::CipherLibrary::Digest::Sha256, bytes);
  std::string text;
  for (const char c : digest) {
    // A plain char may be negative, and its shift would then index before the table. The byte 0xA7
    // gives 10 and 7, written as "a7".
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

}  // namespace testing_support
