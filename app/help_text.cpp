// The help and version texts of the console build.
#include "app/help_text.h"

#ifndef LOMRE_VERSION
#error "LOMRE_VERSION comes from the build (the CMake project's version)"
#endif

namespace app {

// Recognises the words that ask for help or the version, and builds the text printed for each. The
// checks compare the whole key exactly and fold no case, so they rely on the option loop having
// lowered it first. On a match the loop prints the text and ends the run with the done code,
// without looking at later arguments or asking for a mode or password. The help text restates
// options, password sources and exit codes that are decided elsewhere, so a change there has to be
// made here by hand.
bool IsHelpOption(const std::string& key) {
  return key == "-help" || key == "--help" || key == "-h" || key == "-?";
}

// There is no one-letter form: "-v" matches nothing in the option loop and ends the run as an
// illegal parameter.
bool IsVersionOption(const std::string& key) { return key == "-version" || key == "--version"; }

std::string HelpText() {
  // The compiler joins these adjacent literals into one string. Each line must carry its own \r\n,
  // or it runs into the next, and the columns are aligned with spaces inside the literals.
  return "lomre seals files into an encrypted container (.orvlomre), or opens one.\r\n"
         "\r\n"
         "  lomre -encrypt {-password=PASSWORD | -password_from=SOURCE}\r\n"
         "        -files=FILE[;FILE...] -to_file=CONTAINER\r\n"
         "  lomre -decrypt {-password=PASSWORD | -password_from=SOURCE}\r\n"
         "        -file=CONTAINER [-to_folder=FOLDER]\r\n"
         "  lomre {-test | -list} {-password=PASSWORD | -password_from=SOURCE}\r\n"
         "        -file=CONTAINER\r\n"
         "\r\n"
         "Modes:\r\n"
         "  -encrypt              seal the files of -files into the container -to_file\r\n"
         "  -decrypt              open the container -file into the folder -to_folder\r\n"
         "                        (the current folder when it is empty)\r\n"
         "  -test                 check every entry of -file, writing nothing\r\n"
         "  -list                 list the files of -file: size, time and name\r\n"
         "\r\n"
         "Options (names in any letter case; a value follows the first \"=\"):\r\n"
         "  -password=PASSWORD    the password (the shell's history keeps it)\r\n"
         "  -password_from=SOURCE read the password from SOURCE:\r\n"
         "      env:NAME          the environment variable NAME\r\n"
         "      file:PATH         the first line of the file PATH\r\n"
         "      fd:N              the first line read from the open descriptor N\r\n"
         "      stdin             the first line of standard input\r\n"
         "      tty               asked on the terminal (twice when sealing)\r\n"
         "  -files=LIST           the files to seal, separated by \";\"\r\n"
         "  -to_file=CONTAINER    the container to write\r\n"
         "  -file=CONTAINER       the container to open, check or list\r\n"
         "  -to_folder=FOLDER     the folder to open into\r\n"
         "  -help, --help, -h, -? this text\r\n"
         "  -version, --version   the version\r\n"
         "\r\n"
         "Exit codes:\r\n"
         "  0  done\r\n"
         "  1  no mode, no password, a password source that cannot be read,\r\n"
         "     or a failure such as a full disk while files are extracted\r\n"
         "  2  the job failed: wrong password, damaged container, a file that\r\n"
         "     cannot be packed or written (the reason is on standard error)\r\n"
         "  3  the cipher component cannot be created\r\n"
         "  4  an argument that is not an option\r\n"
         "  5  a file named by -file or -files does not exist\r\n"
         "\r\n"
         "Environment:\r\n"
         "  LOMRE_THREADS=N       how many threads deflate and inflate (default: one\r\n"
         "                        per processor the process may use)\r\n"
         "  LOMRE_INFLATE=zlib    inflate with zlib (a build with ISA-L uses its\r\n"
         "                        inflater otherwise)\r\n"
         "  LOMRE_PROGRESS=0      no progress line on the terminal\r\n"
         "\r\n"
         "More in the manual: man lomre\r\n";
}

// The first piece is made a std::string because two string literals cannot be added with +. A
// macro defined as "1.2" gives "lomre 1.2" and the line end.
std::string VersionText() { return std::string("lomre ") + LOMRE_VERSION + "\r\n"; }

}  // namespace app
