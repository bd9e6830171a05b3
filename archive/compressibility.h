// Whether a block of data is worth searching for matches: a cheap verdict
// from the block's own bytes, so that data already compressed (photos,
// videos, archives) can be stored at copying speed instead of deflated.
#pragma once

#include <cstddef>

namespace archive {

class ZlibDeflater;

// False when the bytes look incompressible: a byte histogram near uniform,
// next to no 4-byte repeat within Deflate's window, or a level-1 probe that
// saves almost nothing. The probe runs on `probe`
// (a deflater of level 1) primed, as the block's own Deflate is, with the
// `dictionarySize` bytes before `data` (up to 32 KiB), and covers enough of
// the data that a repeat up to 32 KiB apart is seen: repeats within
// Deflate's window are not mistaken for noise. The verdict depends only on
// the bytes.
bool WorthDeflating(const unsigned char* data, std::size_t size, std::size_t dictionarySize,
                    ZlibDeflater& probe);

}  // namespace archive
