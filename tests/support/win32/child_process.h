// What both ways of starting a program on Windows need: the command line
// and the environment block that CreateProcessW takes.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The arguments quoted into one command line that the C runtime splits back
// into the same arguments.
std::wstring CommandLineOf(const std::vector<std::string>& argv);

// This process's environment with the "NAME=value" assignments of `extra`
// in place of any variable of the same name, as a block for CreateProcessW
// (with CREATE_UNICODE_ENVIRONMENT).
std::wstring EnvironmentBlock(const std::vector<std::string>& extra);

}  // namespace testing_support
