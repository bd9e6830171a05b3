// The cipher's failure texts.
#include "crypto/cipher_errors.h"

#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace crypto {

// Builds the Norwegian failure texts, each naming the file, setting or reason it is given.
// FileFailureText chooses by stage first and error code second, and takes its wording for
// unreadable files and full disks from the functions callers can also use directly.
std::string ReadFailureText(const std::string& source) { return "Kan ikke lese filen " + source; }

std::string WrongPasswordText(const std::string& source) {
  return "Feil passord, eller filen er skadet: " + source;
}

std::string UnknownHashText(const std::string& name) { return "Ukjent hash-algoritme: " + name; }

std::string HashFailedText(const std::string& reason) { return "Hash feilet: " + reason; }

std::string UnsupportedCipherText(const std::string& algorithm, const std::string& mode) {
  return "Krypteringsinnstillingene støttes ikke: " + algorithm + "/" + mode;
}

std::string KeyLengthText(int bits) { return "Ugyldig nøkkellengde: " + std::to_string(bits); }

std::string UnknownEncodingText(const std::string& name) { return "Ukjent koding: " + name; }

std::string NoRoomText(const std::string& target) {
  return "Ikke nok plass på disken til filen " + target;
}

std::string FileFailureText(FileStage stage, const std::error_code& code, const std::string& source,
                            const std::string& target) {
  switch (stage) {
    case FileStage::OpenSource:
      // Only a missing file gets its own text; other errors on opening, such as denied access,
      // read as a failure to read.
      return code == std::errc::no_such_file_or_directory ? "Finner ikke filen " + source
                                                          : ReadFailureText(source);
    case FileStage::Read:
      return ReadFailureText(source);
    case FileStage::Write:
      if (platform::IsNoRoom(code)) {
        return NoRoomText(target);
      }
      // Writing creates the target, so "not found" here points to its folder, not to the file.
      if (code == std::errc::no_such_file_or_directory) {
        return "Mappen finnes ikke: " + platform::FolderPart(target);
      }
      return "Kan ikke skrive filen " + target;
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new stage is not handled.
  return "Kan ikke skrive filen " + target;
}

}  // namespace crypto
