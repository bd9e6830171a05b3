// Keeps the password given on the command line out of the process list:
// other users can read every process's arguments for as long as it runs.
#pragma once

#ifdef _WIN32
#include <string>
#endif

namespace app {

// Overwrites, in place, the value of every "-password" argument (any letter
// case) with zero bytes. Call after the arguments have been copied.
void HidePasswordArguments(int argc, char** argv);

#ifdef _WIN32
// On Windows other processes read the process's command line, one text that
// the C runtime split into `argv`: blanks the value of every "-password"
// argument there with spaces (the text keeps its length and its quotes) and
// zeroes it in `argv`. Call after the arguments have been copied.
void HidePasswordArguments(int argc, wchar_t** argv);

// The same for one command line `line`, split by the C runtime's rules;
// `argv` is what the runtime made of it. When the split does not give
// `argv` again, everything after the program's name is blanked.
void HidePasswordInCommandLine(std::wstring& line, int argc, const wchar_t* const* argv);
#endif

}  // namespace app
