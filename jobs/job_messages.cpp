// The jobs' texts, and how a window message joins its lines.
#include "jobs/job_messages.h"

#include "crypto/cipher_errors.h"
#include "crypto/crypt_component.h"

namespace jobs {

// The break goes only between lines: an empty list gives an empty text, one line comes back
// unchanged, and "a" with "b" gives "a\n\rb".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text += kMessageLineBreak;
    }
    text += lines[i];
  }
  return text;
}

// Why a file was left out, in the window's language.
const char* SkipReasonText(archive::SkipReason kind) {
  // Without a default label, a compiler that checks enum switches can point out a kind that has no
  // case here.
  switch (kind) {
    case archive::SkipReason::ListedTwice:
      return "filen står to ganger i listen";
    case archive::SkipReason::EmptyEntry:
      return "tomt filnavn i listen";
    case archive::SkipReason::Folder:
      return "er en mappe";
    case archive::SkipReason::NotRegular:
      return "er ikke en vanlig fil";
    case archive::SkipReason::NotFound:
      return "finnes ikke";
    case archive::SkipReason::NoMatch:
      return "ingen filer passer";
    case archive::SkipReason::InvalidName:
      return "filnavnet er ikke gyldig UTF-8";
    case archive::SkipReason::SeparatorInName:
      return "filnavnet inneholder \"\\\"";
    case archive::SkipReason::NameTaken:
      return "en fil med samme navn er allerede pakket";
    case archive::SkipReason::CannotOpen:
      return "kan ikke åpnes";
  }
  // Reached by a kind without a case above, so the caller still gets a usable text and not a null
  // pointer.
  return "kan ikke pakkes";
}

// The reason goes in parentheses after the path: "a.txt" with NotFound gives "Kan ikke pakke filen
// a.txt (finnes ikke)".
std::string CannotPackLine(const std::string& path, archive::SkipReason kind) {
  return "Kan ikke pakke filen " + path + " (" + SkipReasonText(kind) + ")";
}

std::string SourceChangedLine(const std::string& path) {
  return "Kan ikke pakke filen " + path + " (filen ble endret mens den ble pakket)";
}

// The empty string is the permission to write, so a caller must test for it before showing the
// text. Only `target.kind` decides; `targetFile` is just quoted in the message.
std::string TargetRefusal(const platform::WriteTarget& target, const std::string& targetFile) {
  switch (target.kind) {
    case platform::WriteTarget::Kind::New:
    case platform::WriteTarget::Kind::Regular:
      return {};
    case platform::WriteTarget::Kind::ReadOnly:
      return "Filen er skrivebeskyttet: " + targetFile;
    case platform::WriteTarget::Kind::Folder:
      return "Målet er en mappe: " + targetFile;
    case platform::WriteTarget::Kind::Special:
      return "Målet er ikke en vanlig fil: " + targetFile;
    case platform::WriteTarget::Kind::Unresolved:
      return "Lenken peker ikke til en fil: " + targetFile;
    case platform::WriteTarget::Kind::LinkRefused:
      return "Lenken kan ikke følges: " + targetFile;
    case platform::WriteTarget::Kind::OthersFile:
      return "Filen tilhører en annen bruker: " + targetFile;
  }
  // A kind without a case ends here with a non-empty text, so it counts as a refusal and not as
  // leave to write.
  return "Kan ikke skrive filen " + targetFile;
}

std::string CipherUnavailableMessage() { return crypto::kCipherUnavailableMessage; }

}  // namespace jobs
