// Which entry file names extraction may create inside its target folder.
#include "archive/safe_names.h"

#include <algorithm>

namespace archive {

bool IsCreatableFileName(std::string_view fileName) {
  // The length 3 keeps the leading NUL in the set; a plain literal would end there.
  return !fileName.empty() && fileName != "." && fileName != ".." &&
         fileName.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

std::string PrintableEntryName(std::string_view fileName) {
  // The extra byte tells a longer name from one that just fits.
  std::string out(fileName.substr(0, kShownNameBytes + 1));
  if (out.size() > kShownNameBytes) {
    std::size_t cut = kShownNameBytes;
    // out[cut] is the first byte dropped: a character spanning bytes 1023 to 1025 moves the cut
    // from 1024 to 1023.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    out.resize(cut);
    out += "...";
  }
  std::replace(out.begin(), out.end(), '\0', '?');
  return out;
}

}  // namespace archive
