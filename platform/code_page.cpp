// What the code pages' conversions share on every system.
#include "platform/code_page.h"

#include "platform/utf8.h"

namespace platform {

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos)) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
