// The console build's fixed texts, byte for byte, as the tests expect them.
#pragma once

#include <string>

namespace batch_texts {

inline const std::string kUsage =
    "Usage: lomre.exe -decrypt|-encrypt -password=<password>\r\n"
    "[-file=<file to decrypt>|-files=<;-sep list of files to encrypt>]\r\n"
    "[-to_folder=<folder to decrypt files to>|-to_file=<filename of encrypted file>]\r\n";
inline const std::string kNoMode = "Missing parameter: -encrypt/-decrypt\r\n" + kUsage;
inline const std::string kNoPassword = "Missing parameter: -password\r\n" + kUsage;

// A failed job's report on standard error: one line, "lomre: cannot ...",
// that names `file` (the exact texts are in failure_lines_test.cpp).
inline bool IsFailureLineNaming(const std::string& err, const std::string& file) {
  return err.rfind("lomre: cannot ", 0) == 0 && err.find(file) != std::string::npos &&
         err.size() >= 2 && err.compare(err.size() - 2, 2, "\r\n") == 0 &&
         err.find('\n') == err.size() - 1;
}

}  // namespace batch_texts
