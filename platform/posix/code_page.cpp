// The two fixed single-byte code pages, to and from UTF-8, by glibc's iconv
// tables.
#include "platform/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/utf8.h"

namespace platform {

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// One single-byte code page as two lookups, built once from glibc's iconv
// tables: byte -> code point and code point -> byte.
class SingleByteTable {
 public:
  SingleByteTable(const char* iconvName, bool windowsUndefinedBytes) {
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    // iconv_open reports failure as (iconv_t)-1.
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      throw std::runtime_error(std::string("code page ") + iconvName + " is not available");
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
      char in = static_cast<char>(byte);
      std::array<unsigned char, 8> out{};
      char* inPtr = &in;
      std::size_t inLeft = 1;
      char* outPtr = reinterpret_cast<char*>(out.data());
      std::size_t outLeft = out.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char32_t cp = kNoCharacter;
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
          out.size() - outLeft == 4) {
        cp = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
      }
      toUnicode_[byte] = cp;
    }
    iconv_close(cd);
    if (windowsUndefinedBytes) {
      // Windows maps the bytes that Windows-1252 leaves undefined to the C1
      // control characters of the same value; glibc rejects them.
      for (unsigned byte : {0x81U, 0x8DU, 0x8FU, 0x90U, 0x9DU}) {
        toUnicode_[byte] = static_cast<char32_t>(byte);
      }
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (toUnicode_[byte] != kNoCharacter) {
        fromUnicode_.emplace(toUnicode_[byte], static_cast<unsigned char>(byte));
      }
    }
  }

  char32_t ToUnicode(unsigned char byte) const { return toUnicode_[byte]; }

  std::optional<unsigned char> FromUnicode(char32_t cp) const {
    auto it = fromUnicode_.find(cp);
    if (it == fromUnicode_.end()) {
      return std::nullopt;
    }
    return it->second;
  }

 private:
  std::array<char32_t, 256> toUnicode_{};
  std::unordered_map<char32_t, unsigned char> fromUnicode_;
};

const SingleByteTable& Ansi() {
  static const SingleByteTable table("CP1252", true);
  return table;
}

const SingleByteTable& Oem() {
  static const SingleByteTable table("CP850", false);
  return table;
}

// Byte for byte from one code page to the other; "?" where the target lacks
// the character.
std::string Translate(std::string_view bytes, const SingleByteTable& from,
                      const SingleByteTable& to) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto mapped = to.FromUnicode(from.ToUnicode(static_cast<unsigned char>(c)));
    out.push_back(mapped ? static_cast<char>(*mapped) : '?');
  }
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  const SingleByteTable& ansi = Ansi();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = DecodeUtf8(utf8, pos);
    if (!cp) {
      return std::nullopt;
    }
    auto byte = ansi.FromUnicode(*cp);
    if (!byte) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  const SingleByteTable& table = Ansi();
  std::string out;
  out.reserve(ansi.size() * 2);
  for (char c : ansi) {
    AppendUtf8(out, table.ToUnicode(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string AnsiToOem(std::string_view ansi) { return Translate(ansi, Ansi(), Oem()); }

std::string OemToAnsi(std::string_view oem) { return Translate(oem, Oem(), Ansi()); }

}  // namespace platform
