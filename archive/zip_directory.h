// Reads the directory of a ZIP archive: the end record (with its Zip64
// record), the central directory headers with their extra fields and, when
// the central directory cannot be read, a list salvaged from the local
// headers. Every count and length in the file is bounded by the file's size
// before anything is allocated for it.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_input.h"
#include "archive/zip_records.h"

namespace archive {

struct ZipDirectory {
  TEndCentral endCentral;
  std::vector<TZipHeaderInfo> entries;  // ascending by local header offset
};

// Reads the directory of the open archive. A file of 0 bytes is an archive
// without entries. Raises EIncompleteZip when there is no end record (or
// it names another disk than 0) and EBadZipFile when neither the central
// directory nor any local header can be read.
ZipDirectory ReadZipDirectory(ArchiveInput& input);

// Brings an out-of-range DOS time and date back into range: hour 23,
// minute 59, second 58, year 2099, month 1 to 12, day at least 1. A valid
// value comes back unchanged.
// The directory hands out entries whose times have been through this
// already, so readers of an entry use `dosDateTime` as it stands.
std::uint32_t NormaliseDosDateTime(std::uint32_t dosDateTime);

// a + b, held at the largest value instead of wrapping: sizes and offsets
// read from an archive are not to be trusted.
inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace archive
