// The texts the jobs and the window's commands show the person, byte for
// byte, as the tests of the jobs and of the window expect them.
#pragma once

#include <string>

namespace job_texts {

inline const std::string kCipherUnavailable =
    "Krypteringskomponent ikke registrert.\n\r"
    "Prøv og installer Orv Lomre på nytt som administrator.\n\r"
    "Ta kontakt med ORV om det ikke hjelper.";
inline const std::string kDamaged =
    "Filen er skadet, prøv og last ned filen på nytt\n\rOm problemet vedvarer, så kontakt Orv.";
inline const std::string kDecryptDone = "Filen er ferdig dekryptert";

// The window's checks before a command runs.
inline const std::string kFileMissing = "Filen finnes ikke! Velg fil.";
inline const std::string kContainerMissing = "Filen finnes ikke! Velg ny fil.";
inline const std::string kDecryptFolderMissing =
    "Mappe for å lagre dekryptert fil finnes ikke! Velg mappe.";
inline const std::string kNoWriteAccess = "Har ikke skrivetilgang til valgt mappe! Velg mappe.";
inline const std::string kOldFileQuestion = "Filen er gamlere enn en time, er det riktig fil?";
inline const std::string kCancelled = "Avbrutt.";

}  // namespace job_texts
