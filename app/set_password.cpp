// Installs the password check of the windowed build into its settings file.
#include "app/set_password.h"

#include <optional>
#include <string_view>

#include "app/password_source.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/secret_input.h"
#include "platform/terminal.h"
#include "signin/password_check.h"
#include "signin/password_gate.h"
#include "signin/settings_file.h"
#include "signin/settings_location.h"

namespace app {

namespace {

// Printed for --help as well as for a command line that cannot be parsed; only the exit code tells
// the two apart.
constexpr const char* kUsage = "usage: lomre-set-password [--no-check] [--file PATH | PROGRAM]";

// An empty `file` or `program` means it was not given. ParseOptions lets at most one of the two
// through filled, and TargetFile relies on that to choose the settings file.
struct Options {
  bool noCheck = false;
  bool help = false;
  std::string file;
  std::string program;
};

// Messages end in CR LF, and the result of the write is not looked at, so a failed message does
// not change the exit code.
void Say(std::FILE* err, const std::string& line) {
  platform::WriteText(err, "lomre-set-password: " + line + "\r\n");
}

// Gives nothing for an unknown option, a --file with no word after it, a second PROGRAM, or a file
// together with a program. When --file is repeated, the last one counts.
std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg(args[i]);
    if (arg == "--no-check") {
      options.noCheck = true;
    } else if (arg == "--file") {
      if (i + 1 >= args.size()) {
        return std::nullopt;
      }
      // The next word is taken as the path whatever it looks like, and `i` moves past it so that
      // it is not parsed again as an option.
      options.file = args[++i];
    } else if (arg.starts_with("--file=")) {
      // 7 is the length of "--file=", so "--file=a.ini" leaves "a.ini".
      options.file = std::string(arg.substr(7));
    } else if (arg == "-h" || arg == "--help") {
      // Known options have to be matched before the next branch, which refuses whatever else
      // starts with a dash.
      options.help = true;
    } else if (arg.starts_with("-") || !options.program.empty()) {
      return std::nullopt;
    } else {
      options.program = args[i];
    }
  }
  // Tested after the loop because the two may come in either order.
  if (!options.file.empty() && !options.program.empty()) {
    return std::nullopt;
  }
  return options;
}

// The program's extension ("" or ".exe"), from the tool's own file name.
std::string ProgramExtension(const std::string& selfPath) {
  const std::string name = platform::FileNamePart(selfPath);
  const std::size_t dot = name.rfind('.');
  // A dot in first place begins a name, not an extension: ".tool" gives "", while "tool.exe" gives
  // ".exe".
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// The path and its kind travel together because InstallPasswordCheck needs both.
struct Target {
  std::string path;
  signin::SettingsFile::Kind kind = signin::SettingsFile::Kind::Portable;
};

// A named file or program is always treated as Portable; only the lookup beside the tool can yield
// another kind, as LocateSettings reports it.
Target TargetFile(const Options& options, const std::string& selfPath) {
  if (!options.file.empty()) {
    return {options.file, signin::SettingsFile::Kind::Portable};
  }
  if (!options.program.empty()) {
    return {signin::SettingsPathFor(options.program), signin::SettingsFile::Kind::Portable};
  }
  const std::string window = platform::JoinPath(platform::FolderPart(selfPath),
                                                kWindowProgramName + ProgramExtension(selfPath));
  const signin::SettingsLocation location = signin::LocateSettings(window);
  return {location.windowFile, location.windowFileKind};
}

// The password typed twice on the terminal, or the first line of standard
// input; nothing, with the reason said on `err`, when there is none.
std::optional<std::string> ReadPassword(std::FILE* err) {
  if (!platform::IsTerminal(stdin)) {
    platform::SecretLine line = platform::ReadFirstLineOfDescriptor(0);
    if (!line.text) {
      Say(err,
          "cannot read the password from standard input: " + line.reason + "; nothing written");
      return std::nullopt;
    }
    return WithoutLineEnd(std::move(*line.text));
  }
  platform::SecretLine first = platform::AskOnTerminal("Passord: ");
  if (!first.text) {
    Say(err, "cannot read the password: " + first.reason + "; nothing written");
    return std::nullopt;
  }
  platform::SecretLine again = platform::AskOnTerminal("Gjenta passord: ");
  if (!again.text) {
    Say(err, "cannot read the password: " + again.reason + "; nothing written");
    return std::nullopt;
  }
  // Both answers lose their line end before they are compared, so "abc" with CR LF and "abc" with
  // LF count as the same.
  std::string password = WithoutLineEnd(std::move(*first.text));
  if (password != WithoutLineEnd(std::move(*again.text))) {
    Say(err, "the two passwords differ; nothing written");
    return std::nullopt;
  }
  return password;
}

}  // namespace

// Every check comes before InstallPasswordCheck, the one step here that changes the settings file,
// so an early return leaves that file as it was.
int RunSetPassword(const std::vector<std::string>& args, const std::string& selfPath,
                   std::FILE* err, const crypto::CryptFactory& cryptFactory) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options || options->help) {
    platform::WriteText(err, std::string(kUsage) + "\r\n");
    // Help asked for in a valid command line is a success; with an unknown option beside it,
    // parsing gives nothing and the run fails.
    return options ? kSetPasswordDone : kSetPasswordFailed;
  }
  const Target target = TargetFile(*options, selfPath);

  // With --no-check this value is installed as it stands, and no password is asked for or read.
  std::string value = signin::kNoCheckValue;
  if (!options->noCheck) {
    const std::optional<std::string> password = ReadPassword(err);
    if (!password) {
      return kSetPasswordFailed;
    }
    if (password->empty()) {
      Say(err, "an empty password cannot be used; nothing written");
      return kSetPasswordFailed;
    }
    // The gate would hash such a password's UTF-8 bytes, which no other
    // tool that makes this check agrees on.
    if (!platform::Utf8ToAnsi(*password)) {
      Say(err, "the password holds characters that Windows-1252 lacks; choose another");
      return kSetPasswordFailed;
    }
    const std::optional<std::string> check = signin::PasswordCheckText(*password, cryptFactory);
    if (!check) {
      Say(err, "the cipher library cannot make the check value; nothing written");
      return kSetPasswordFailed;
    }
    value = *check;
  }

  try {
    // Only a settings write error is turned into a message and an exit code; another exception
    // passes on to the caller.
    signin::InstallPasswordCheck(target.path, target.kind, value);
  } catch (const signin::ESettingsWriteError& failure) {
    Say(err, std::string(failure.what()) + "; nothing written");
    return kSetPasswordFailed;
  }
  platform::WriteText(err, "Wrote the password check to " + target.path + "\r\n");
  return kSetPasswordDone;
}

}  // namespace app
