// Entry names to and from the stored OEM-or-UTF-8 form.
#include "archive/name_encoding.h"

#include <algorithm>

#include "archive/zip_records.h"
#include "platform/code_page.h"

namespace archive {

namespace {

// Takes a name from UTF-8 through Windows-1252 and code page 850, and uses the OEM form only where
// the trip can be reversed. Encoding and decoding each convert there and back and compare: a
// mismatch makes the encoder store flagged UTF-8 and the decoder keep the text as read. The
// functions share no state.
constexpr std::uint16_t kUtf8HostBits = 0x0B00;

std::string ReplaceAll(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is not one.
std::size_t ValidSequenceLength(std::string_view text, std::size_t pos) {
  // Shortest length first; a sequence cut off by the end of the text never validates and gives 0.
  for (std::size_t length = 1; length <= 4 && pos + length <= text.size(); ++length) {
    if (platform::IsValidUtf8(text.substr(pos, length))) {
      return length;
    }
  }
  return 0;
}

}  // namespace

std::uint16_t EncodedName::Flags() const { return utf8 ? kFlagUtf8Name : 0; }

std::uint16_t EncodedName::VersionMadeBy() const {
  return utf8 ? kVersionMadeByUtf8 : kVersionMadeBy;
}

EncodedName EncodeEntryName(std::string_view name) {
  std::string text = ReplaceAll(std::string(name), '\\', '/');
  auto ansi = platform::Utf8ToAnsi(text);
  if (ansi) {
    const std::string oem = platform::AnsiToOem(*ansi);
    if (platform::OemToAnsi(oem) == *ansi) {
      // The OEM bytes are read as Windows-1252: "ä" is E4 there and 84 in code page 850, and 84
      // read as Windows-1252 is "„", which is stored.
      return {platform::AnsiToUtf8(oem), false};
    }
  }
  return {std::move(text), true};
}

std::string DecodeEntryName(std::string_view stored, std::uint16_t flags,
                            std::uint16_t versionMadeBy) {
  std::string text = ReplaceAll(ToValidUtf8(stored), '\\', '/');
  // All bits of the mask must be set: 0x0B2D matches, while 0x032D leaves 0x0300 and does not.
  if ((flags & kFlagUtf8Name) != 0 || (versionMadeBy & kUtf8HostBits) == kUtf8HostBits) {
    return text;
  }
  auto ansi = platform::Utf8ToAnsi(text);
  if (!ansi) {
    return text;
  }
  const std::string restored = platform::OemToAnsi(*ansi);
  if (platform::AnsiToOem(restored) != *ansi) {
    return text;
  }
  return platform::AnsiToUtf8(restored);
}

std::string ToValidUtf8(std::string_view bytes) {
  if (platform::IsValidUtf8(bytes)) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t length = ValidSequenceLength(bytes, pos);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is passed over, so a cut-off E2 80 becomes two U+FFFD and a valid sequence
      // right behind is still found.
      ++pos;
    } else {
      out.append(bytes.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

SplitName SplitEntryName(std::string_view decoded) {
  const auto cut = decoded.rfind('/');
  if (cut == std::string_view::npos) {
    return {std::string(), std::string(decoded)};
  }
  return {std::string(decoded.substr(0, cut + 1)), std::string(decoded.substr(cut + 1))};
}

}  // namespace archive
