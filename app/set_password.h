// The command line of lomre-set-password, the tool that installs the
// windowed build's password check into its settings file:
//
//   lomre-set-password [--no-check] [--file PATH | PROGRAM]
//
// asks for the password twice without echo on a terminal, or takes the
// first line of standard input that is no terminal (a CR before its line
// feed is no part of it), and writes the check value (the Base64 text of
// the MD5 digest of its Windows-1252 bytes; "na" with --no-check, which lets
// any password in) as the hash key of the settings file: PATH; or the file
// beside PROGRAM (its path with ".ini" for its extension); or else the file
// the window beside this tool uses (its own file beside it when there is
// one, otherwise the user's). Nothing is written when anything fails.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/crypt_component.h"

namespace app {

// Exit codes of lomre-set-password: the check was written, or nothing was.
inline constexpr int kSetPasswordDone = 0;
inline constexpr int kSetPasswordFailed = 1;

// The name of the window program beside the tool, without the extension
// the system gives programs.
inline constexpr const char* kWindowProgramName = "lomre-gui";

// `args` are the words after the program name, `selfPath` the tool's own
// path (the window's settings are looked up beside it). Messages, in
// English, go to `err`; the password is never shown.
int RunSetPassword(const std::vector<std::string>& args, const std::string& selfPath,
                   std::FILE* err, const crypto::CryptFactory& cryptFactory = {});

}  // namespace app
