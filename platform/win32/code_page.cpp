// The two fixed single-byte code pages, to and from UTF-8, by Windows' own
// converter. Windows' tables already give the five bytes that Windows-1252
// leaves undefined their C1 control characters, both ways.
#include "platform/code_page.h"

#include <windows.h>

// winuser.h names two of its own functions as ours.
#undef AnsiToOem
#undef OemToAnsi

#include <limits>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 850;

bool FitsInt(std::size_t size) {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

// Single-byte text to UTF-16; every byte of both code pages has a character,
// so the text keeps its length.
std::wstring FromCodePage(UINT codePage, std::string_view bytes) {
  if (bytes.empty() || !FitsInt(bytes.size())) {
    return {};
  }
  const int length = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int made = ::MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), length);
  wide.resize(static_cast<std::size_t>(made > 0 ? made : 0));
  return wide;
}

// UTF-16 to a single-byte code page, with no "best fit" look-alikes: a
// character the code page lacks becomes "?". `lacking` tells whether one did.
std::string ToCodePage(UINT codePage, std::wstring_view wide, bool& lacking) {
  lacking = false;
  if (wide.empty() || !FitsInt(wide.size())) {
    return {};
  }
  const int length = static_cast<int>(wide.size());
  std::string bytes(wide.size(), '\0');
  BOOL usedDefault = FALSE;
  const int made = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                         bytes.data(), length, "?", &usedDefault);
  lacking = usedDefault != FALSE || made != length;
  bytes.resize(static_cast<std::size_t>(made > 0 ? made : 0));
  return bytes;
}

std::string Translate(std::string_view bytes, UINT from, UINT to) {
  bool lacking = false;
  return ToCodePage(to, FromCodePage(from, bytes), lacking);
}

}  // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  // Our own check first, so that what counts as UTF-8 is the same on every
  // system; Windows' strict decoding then cannot fail.
  if (!IsValidUtf8(utf8) || !FitsInt(utf8.size())) {
    return std::nullopt;
  }
  if (utf8.empty()) {
    return std::string();
  }
  const int length = static_cast<int>(utf8.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                            needed) != needed) {
    return std::nullopt;
  }
  bool lacking = false;
  std::string ansi = ToCodePage(kAnsiCodePage, wide, lacking);
  if (lacking) {
    return std::nullopt;
  }
  return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) { return Narrow(FromCodePage(kAnsiCodePage, ansi)); }

std::string AnsiToOem(std::string_view ansi) {
  return Translate(ansi, kAnsiCodePage, kOemCodePage);
}

std::string OemToAnsi(std::string_view oem) { return Translate(oem, kOemCodePage, kAnsiCodePage); }

}  // namespace platform
