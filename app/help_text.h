// What `lomre -help` and `lomre -version` print.
#pragma once

#include <string>

namespace app {

// -help, --help, -h and -?, the key already in lower case.
bool IsHelpOption(const std::string& key);
// -version and --version, the key already in lower case.
bool IsVersionOption(const std::string& key);

// Every mode and option, the password sources, the exit codes and the
// environment, with CR LF line ends like every other message.
std::string HelpText();
// "lomre " and the version of the build, and a line end.
std::string VersionText();

}  // namespace app
