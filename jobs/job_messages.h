// The fixed texts that the jobs show in the window, and how several lines
// are joined in a window message.
#pragma once

#include <string>
#include <vector>

#include "archive/pack_list.h"
#include "platform/write_target.h"

namespace jobs {

// Lines of a window message are joined by a line feed and a carriage return,
// in that order.
inline constexpr const char* kMessageLineBreak = "\n\r";

std::string JoinLines(const std::vector<std::string>& lines);

// Shown when the cipher component cannot be created.
std::string CipherUnavailableMessage();

inline constexpr const char* kEncryptDone = "Filen er ferdig kryptert: ";
inline constexpr const char* kEncryptFailed = "Kryptering feilet: ";
inline constexpr const char* kDecryptFailed = "Feil under dekryptering. Kontakt ORV";
inline constexpr const char* kDecryptFailedDetail = "Feilmelding: ";
inline constexpr const char* kArchiveDamaged = "Filen er skadet, prøv og last ned filen på nytt";
inline constexpr const char* kArchiveDamagedAdvice = "Om problemet vedvarer, så kontakt Orv.";
inline constexpr const char* kLockedPrompt =
    "Lukk programmet som har denne filen åpen før du klikker Ok: ";
inline constexpr const char* kLockedCaption = "Filen er låst av ett annet program";
inline constexpr const char* kStillLocked = "Filen fremdeles låst av ett annet program. Avbryter!";
inline constexpr const char* kOverwriteQuestion = "Overskrive gamle filer?";
inline constexpr const char* kOverwriteCaption = "Filen(e) finnes fra før";
inline constexpr const char* kDecryptDone = "Filen er ferdig dekryptert";
inline constexpr const char* kNotExtracted = "Disse filene ble ikke pakket ut:";
inline constexpr const char* kNothingToEncrypt = "Ingen filer å kryptere";
// A job the user stopped: nothing it wrote is left.
inline constexpr const char* kJobCancelled = "Avbrutt.";

// Why a file was left out, in the window's language.
const char* SkipReasonText(archive::SkipReason kind);
// The line that names a file left out of a seal and why.
std::string CannotPackLine(const std::string& path, archive::SkipReason kind);
// The line that names a file that changed while it was packed.
std::string SourceChangedLine(const std::string& path);
// Why the container may not be written at `targetFile`, or empty when it may.
std::string TargetRefusal(const platform::WriteTarget& target, const std::string& targetFile);

// The window's checks before a job starts.
inline constexpr const char* kFileMissing = "Filen finnes ikke! Velg fil.";
inline constexpr const char* kFileOld = "Filen er gamlere enn en time, er det riktig fil?";
inline constexpr const char* kFolderMissing = "Mappe finnes ikke! Velg mappe.";
inline constexpr const char* kNoWriteAccess = "Har ikke skrivetilgang til valgt mappe! Velg mappe.";
inline constexpr const char* kContainerMissing = "Filen finnes ikke! Velg ny fil.";
inline constexpr const char* kDecryptFolderMissing =
    "Mappe for å lagre dekryptert fil finnes ikke! Velg mappe.";

}  // namespace jobs
