// The arguments the program was started with, and the copies of them that
// the process holds where other users can read them: a password given on
// the command line is taken out once it has been read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8, from main's `argc` and
// `argv`. On Windows, where main's arguments are in the ANSI code page, the
// C runtime's UTF-16 ones are taken instead, so that a password is the same
// text, and makes the same key, as on other systems.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Tells the options whose value is a secret: called with what comes before
// the first "=" of an argument, as UTF-8.
using IsSecretOption = bool (*)(std::string_view name);

// Where the value of `argument` starts when `isSecret` names its option:
// past the first "="; npos for any other argument.
std::size_t SecretValueStart(std::string_view argument, IsSecretOption isSecret);

// Zeroes the value of every argument after the program's name whose option
// `isSecret` names, in `argv` alone.
void ZeroSecretValues(int argc, char** argv, IsSecretOption isSecret);

// Overwrites the value of every argument after the program's name whose
// option `isSecret` names, in every copy of the arguments the process
// holds: with zero bytes in main's `argv` (on POSIX systems what other users
// read); on Windows also in the C runtime's UTF-16 arguments, and with
// spaces in the one command line that other processes read, where the value
// stands (the text keeps its length and its quotes). Call after the
// arguments have been copied.
void HideSecretOptions(int argc, char** argv, IsSecretOption isSecret);

}  // namespace platform
