// Reads the directory of a ZIP archive: the end record (with its Zip64
// record), the central directory headers with their extra fields and, when
// the central directory cannot be read, a list salvaged from the local
// headers. Every count and length in the file is bounded by the file's size
// before anything is allocated for it, and the directory as a whole by
// kDirectoryCap and the entry count its end record allows.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive_input.h"
#include "archive/entry_list.h"
#include "archive/zip_records.h"

namespace archive {

struct ZipDirectory {
  TEndCentral endCentral;
  EntryList entries;  // ascending by local header offset
};

// The most bytes of directory headers (fixed parts, names, extra fields and
// comments) a directory may take: 256 MiB, more than four times what 65,535
// entries with names of 1,000 bytes need, and room for over five million
// entries with Zip64 records. A directory past it is taken as damaged, so
// what the reader holds stays bounded whatever an archive claims.
inline constexpr std::uint64_t kDirectoryCap = std::uint64_t{256} << 20;
// The most entries an end record without Zip64 records can count.
inline constexpr std::uint64_t kEntriesWithoutZip64 = 0xFFFF;

// Reads the directory of the open archive. A file of 0 bytes is an archive
// without entries. Raises EIncompleteZip when there is no end record (or
// it names another disk than 0) and EBadZipFile when neither the central
// directory nor any local header can be read, when the headers read come
// to more than `cap` bytes, and when more entries are salvaged from the
// local headers than the end record could count (65,535 without Zip64
// records).
// The entries read long names again through `input`, which must outlive
// them (or be replaced with SetNameReader).
ZipDirectory ReadZipDirectory(ArchiveInput& input, std::uint64_t cap = kDirectoryCap);

// The folder part and file name of the header at `place`, into `entry`, as
// the directory decoded them. Raises EBadZipFile when the header is no
// longer there.
void ReadNamesAt(ArchiveInput& input, const HeaderPlace& place, TZipHeaderInfo& entry);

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
