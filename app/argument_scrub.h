// Keeps the password given on the command line out of the process list:
// other users can read every process's arguments for as long as it runs.
#pragma once

namespace app {

// Overwrites the value of every "-password" argument (any letter case) in
// every copy of the arguments the process holds
// (platform::HideSecretOptions). Call after the arguments have been copied.
void HidePasswordArguments(int argc, char** argv);

}  // namespace app
