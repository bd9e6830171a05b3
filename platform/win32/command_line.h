// The one command line that Windows keeps for a process, which other
// processes read, and the C runtime's split of it into arguments: for the
// Windows sources of the platform layer (program_arguments.cpp) and their
// tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/program_arguments.h"

namespace platform {

// SecretValueStart() for an argument in UTF-16: the option's name is given
// to `isSecret` as UTF-8.
std::size_t SecretValueStart(std::wstring_view argument, IsSecretOption isSecret);

// Blanks with spaces, in `line`, the value of every argument after the
// program's name whose option `isSecret` names (the text keeps its length
// and its quotes). `argv` is what the C runtime made of `line`; the line is
// split again by the runtime's rules to find where each value stands, and
// when that split does not give `argv` again, everything after the
// program's name is blanked.
void HideSecretsInCommandLine(std::wstring& line, int argc, const wchar_t* const* argv,
                              IsSecretOption isSecret);

}  // namespace platform
