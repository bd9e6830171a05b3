// The password of a batch run taken from somewhere other than the command
// line: -password_from=env:NAME|file:PATH|fd:N|stdin|tty.
#pragma once

#include <optional>
#include <string>

namespace app {

// The password, or a one-line reason why the source could not be read. The
// reason names the source and never holds the password.
struct PasswordFromSource {
  std::optional<std::string> password;
  std::string error;
};

// Reads the password from `source`. The first line of a file, descriptor or
// standard input is the password; a trailing CR LF or LF is not part of it.
// With `confirm` the terminal asks twice and both answers must be the same.
// An empty password is returned empty, for the caller to refuse.
PasswordFromSource ReadPasswordFrom(const std::string& source, bool confirm);

// A line as it was read, without its one trailing LF or CR LF.
std::string WithoutLineEnd(std::string text);

}  // namespace app
