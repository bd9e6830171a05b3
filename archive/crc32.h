// The CRC-32 of ZIP entries, zlib's crc32 to the bit: ISA-L's folding code
// where the build has it (many times faster on long runs), zlib's otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// Continues `crc` (0 to start) over `size` bytes of `data`, as zlib's
// crc32_z(crc, data, size) does.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace archive
