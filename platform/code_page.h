// The two fixed single-byte code pages of this program: "ANSI" is
// Windows-1252 and "OEM" is code page 850. Texts are UTF-8 everywhere else.
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to U+0081, U+008D, U+008F, U+0090, U+009D and back, as on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 text to Windows-1252 bytes. Empty when the text is not valid UTF-8 or
// holds a character that Windows-1252 has no byte for.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

// Windows-1252 bytes to UTF-8 text (every byte has a character).
std::string AnsiToUtf8(std::string_view ansi);

// Windows-1252 bytes to code page 850 bytes, character by character; a
// character that code page 850 lacks becomes "?".
std::string AnsiToOem(std::string_view ansi);

// Code page 850 bytes to Windows-1252 bytes; a character that Windows-1252
// lacks becomes "?".
std::string OemToAnsi(std::string_view oem);

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace platform
