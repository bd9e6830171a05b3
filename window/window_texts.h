// The main window's own fixed texts, beside the jobs' (jobs/job_messages.h):
// the pickers' titles and filters, the question on closing during a job, the
// settings file that cannot be written.
#pragma once

namespace window {

// The window's caption, which also captions the question on closing.
inline constexpr const char* kWindowTitle = "Orv Lomre";

inline constexpr const char* kEncryptedFileTitle = "Velg fil som skal dekrypteres.";
inline constexpr const char* kEncryptedFileFilter = "Orv kryptert |*.orvlomre";
inline constexpr const char* kFileToEncryptTitle = "Velg fil som skal krypteres.";
inline constexpr const char* kFileToEncryptFilter = "Alle filer |*.*";
inline constexpr const char* kDecryptToFolderTitle = "Velg mappe for dekryptert fil";
inline constexpr const char* kEncryptToFolderTitle = "Velg mappe for kryptert fil";

inline constexpr const char* kCloseDuringJob =
    "En jobb kjører. Vil du avbryte den og lukke vinduet?";
// Followed by the settings file's path.
inline constexpr const char* kCannotWriteSettings = "Kan ikke skrive til ";

}  // namespace window
