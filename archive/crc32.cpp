// CRC-32 by ISA-L or zlib.
#include "archive/crc32.h"

#if defined(LOMRE_HAVE_ISAL)
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

namespace archive {

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  if (size == 0) {
    return crc;
  }
#if defined(LOMRE_HAVE_ISAL)
  // The reflected IEEE polynomial with gzip's pre- and post-inversion: the
  // same value as zlib's crc32.
  return crc32_gzip_refl(crc, data, size);
#else
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
#endif
}

}  // namespace archive
