// How entry names are stored: the OEM-or-UTF-8 encoding that the writer
// applies and its exact inverse that the reader applies. "ANSI" is
// Windows-1252 and "OEM" code page 850 (platform/code_page.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace archive {

// Version made by: ZIP 4.5 on host 0, and with the upper byte 0x0B when the
// name is stored in its UTF-8 form.
inline constexpr std::uint16_t kVersionMadeBy = 0x002D;
inline constexpr std::uint16_t kVersionMadeByUtf8 = 0x0B2D;

// A name as it goes into the local and the central header.
struct EncodedName {
  std::string bytes;  // the stored name
  bool utf8 = false;  // true: UTF-8 form (bit 11, version made by 0x0B2D)

  std::uint16_t Flags() const;          // 0 or kFlagUtf8Name
  std::uint16_t VersionMadeBy() const;  // kVersionMadeBy or kVersionMadeByUtf8
};

// Encodes an entry name given as UTF-8. Every "\" becomes "/". When the name
// survives the trip to Windows-1252 and through code page 850 and back, it
// is stored in its OEM form: the code page 850 bytes read as Windows-1252
// text, written as UTF-8 (plain ASCII stays as it is). Otherwise the UTF-8
// name itself is stored and `utf8` is set.
EncodedName EncodeEntryName(std::string_view name);

// Decodes stored name bytes into UTF-8 text: the bytes are read as UTF-8
// (invalid sequences become U+FFFD), every "\" becomes "/", and, unless bit
// 11 of `flags` is set or the upper byte of `versionMadeBy` has the bits of
// 0x0B, the OEM form is undone where the text is one. The result may hold a
// folder part; see SplitEntryName.
std::string DecodeEntryName(std::string_view stored, std::uint16_t flags,
                            std::uint16_t versionMadeBy);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view bytes);

// A decoded name cut at its last "/": the folder part with its trailing "/"
// (empty when there is none) and the file name (empty for a folder entry).
struct SplitName {
  std::string folder;
  std::string file;
};
SplitName SplitEntryName(std::string_view decoded);

}  // namespace archive
