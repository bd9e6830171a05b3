// The cipher component's failure texts, and which file a failed file
// operation could not read or write.
#pragma once

#include <string>
#include <system_error>

namespace crypto {

// Where in a file operation a file error came from.
enum class FileStage { OpenSource, Read, Write };

// The text for a file error at `stage`: the source could not be found or
// read, or the target could not be written, its folder is missing or the
// disk is full.
std::string FileFailureText(FileStage stage, const std::error_code& code, const std::string& source,
                            const std::string& target);

// The text when the target took fewer bytes than it was given.
std::string NoRoomText(const std::string& target);

// The texts of the cipher's other failures.
inline constexpr const char* kCipherUnavailableMessage =
    "Krypteringskomponent ikke registrert.\n\r"
    "Prøv og installer Orv Lomre på nytt som administrator.\n\r"
    "Ta kontakt med ORV om det ikke hjelper.";
inline constexpr const char* kCipherStartFailed = "Krypteringen kunne ikke startes";
inline constexpr const char* kCipherFailed = "Krypteringen feilet";
inline constexpr const char* kDecipherFailed = "Dekrypteringen feilet";
inline constexpr const char* kKeyNotSet = "Nøkkelen er ikke satt, eller den har feil lengde";
inline constexpr const char* kIvNotSet =
    "Initialiseringsvektoren er ikke satt, eller den har feil lengde";
std::string ReadFailureText(const std::string& source);
std::string WrongPasswordText(const std::string& source);
std::string UnknownHashText(const std::string& name);
std::string HashFailedText(const std::string& reason);
std::string UnsupportedCipherText(const std::string& algorithm, const std::string& mode);
std::string KeyLengthText(int bits);
std::string UnknownEncodingText(const std::string& name);

}  // namespace crypto
