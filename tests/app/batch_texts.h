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

}  // namespace batch_texts
