// What the readers of secrets share on every system.
#include <optional>
#include <string_view>

#include "platform/secret_input_internal.h"
#include "platform/utf8.h"

namespace platform {

namespace {

// Takes the first line from a source one byte at a time through the caller's callback, stopping at
// the line feed, the end, a failure or the size limit. ReadFirstTextLine collects opening bytes
// while they could still be a byte-order mark, then hands the same callback to ReadFirstLine or
// ReadUtf16Line. A set text means success, even when it is empty; failures carry only a reason.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

bool StartsAMark(std::string_view bytes) {
  return kUtf8Mark.starts_with(bytes) || kUtf16LittleMark.starts_with(bytes) ||
         kUtf16BigMark.starts_with(bytes);
}

SecretLine TooLong() {
  return SecretLineFailure("the first line is longer than " + std::to_string(kMaxSecretLineBytes) +
                           " bytes");
}

SecretLine NotUtf16() { return SecretLineFailure("the first line is not valid UTF-16"); }

// The rest of a first line in UTF-16 after its mark, as UTF-8.
SecretLine ReadUtf16Line(const ReadOneByte& read, bool bigEndian) {
  std::u16string units;
  for (;;) {
    char pair[2] = {};
    std::string reason;
    const int first = read(pair[0], reason);
    // After an end or a failure the first result is carried over, so the source is not read again
    // and the reason stays.
    const int second = first > 0 ? read(pair[1], reason) : first;
    if (first < 0 || second < 0) {
      return SecretLineFailure(std::move(reason));
    }
    if (first == 0) {
      break;
    }
    if (second == 0) {
      return NotUtf16();  // half a unit at the end
    }
    // Little-endian bytes 41 00 give high 0x00 and low 0x41, so unit 0x0041. The unsigned casts
    // keep bytes from 0x80 up from sign-extending into the other half.
    const auto high = static_cast<unsigned char>(pair[bigEndian ? 0 : 1]);
    const auto low = static_cast<unsigned char>(pair[bigEndian ? 1 : 0]);
    units += static_cast<char16_t>((high << 8) | low);
    // Compares a whole unit, so a 0x0A byte that is half of another character does not end the
    // line.
    if (units.back() == u'\n') {
      break;
    }
    if (units.size() * 2 > kMaxSecretLineBytes) {
      return TooLong();
    }
  }
  std::string line;
  // DecodeUtf16 moves pos itself, by one or two units.
  for (std::size_t pos = 0; pos < units.size();) {
    const std::optional<char32_t> cp = DecodeUtf16(units, pos);
    if (!cp) {
      return NotUtf16();
    }
    AppendUtf8(line, *cp);
  }
  return SecretLine{std::move(line), {}};
}

}  // namespace

SecretLine SecretLineFailure(std::string reason) {
  return SecretLine{std::nullopt, std::move(reason)};
}

SecretLine ReadFirstLine(const ReadOneByte& read) {
  std::string line;
  for (;;) {
    char byte = 0;
    std::string reason;
    const int n = read(byte, reason);
    if (n < 0) {
      return SecretLineFailure(std::move(reason));
    }
    if (n == 0) {
      break;
    }
    line += byte;
    if (byte == '\n') {
      break;
    }
    if (line.size() > kMaxSecretLineBytes) {
      return TooLong();
    }
  }
  return SecretLine{std::move(line), {}};
}

SecretLine ReadFirstTextLine(const ReadOneByte& read) {
  // The first bytes, for as long as they could still be a mark.
  std::string start;
  for (;;) {
    char byte = 0;
    std::string reason;
    const int n = read(byte, reason);
    if (n < 0) {
      return SecretLineFailure(std::move(reason));
    }
    if (n == 0) {
      // The source ended inside a possible mark or was empty; what was read is the line.
      return SecretLine{std::move(start), {}};
    }
    start += byte;
    if (start == kUtf8Mark) {
      return ReadFirstLine(read);
    }
    if (start == kUtf16LittleMark || start == kUtf16BigMark) {
      return ReadUtf16Line(read, start == kUtf16BigMark);
    }
    // With EF BB 41 the third byte rules a mark out, and all three bytes belong to the line. No
    // mark holds a line feed, so one can only be the last byte here.
    if (!StartsAMark(start)) {
      break;
    }
  }
  // No mark: these bytes begin the line (a line feed among them ends it).
  if (start.back() == '\n') {
    return SecretLine{std::move(start), {}};
  }
  SecretLine rest = ReadFirstLine(read);
  if (rest.text) {
    rest.text->insert(0, start);
  }
  return rest;
}

}  // namespace platform
