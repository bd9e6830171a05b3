// Keeps the password given on the command line out of the process list:
// other users can read every process's arguments for as long as it runs.
#pragma once

namespace app {

// Overwrites, in place, the value of every "-password" argument (any letter
// case) with zero bytes. Call after the arguments have been copied.
void HidePasswordArguments(int argc, char** argv);

}  // namespace app
