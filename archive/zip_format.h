// The bytes of ZIP records: encodes the records this program keeps in
// memory (TZipHeaderInfo, TEndCentral) into headers and end records, and
// decodes them back, with the Zip64 rules of both directions. The record
// layouts are private to zip_format.cpp; nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/zip_records.h"

namespace archive::zip {

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// Sizes of the fixed parts: what a reader takes before it knows more.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;  // without its comment
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndRecordSize = 56;

// True when a value does not fit a 32-bit size or offset field and goes to
// a Zip64 record instead (all-ones included: in the field it means "see the
// Zip64 record").
constexpr bool Overflows32(std::uint64_t value) { return value >= 0xFFFFFFFF; }

// Little-endian numbers at a raw position, which must hold that many bytes.
std::uint16_t LoadLE16(const unsigned char* p);
std::uint32_t LoadLE32(const unsigned char* p);
std::uint64_t LoadLE64(const unsigned char* p);

// --- Writing ----------------------------------------------------------------

// The local header of `entry` followed by `storedName` and, when needed, a
// Zip64 block: it carries both sizes (the 32-bit fields all-ones) when
// `zip64Sizes` is set or either size overflows, and the header's offset
// when that overflows. The version needed is 2.0, or 4.5 with a Zip64 block;
// `entry.versionNeeded` is not used.
std::string EncodeLocalHeader(const TZipHeaderInfo& entry, std::string_view storedName,
                              bool zip64Sizes);

// The central header of `entry` followed by `storedName`, a Zip64 block
// holding each of uncompressed size, compressed size and offset that
// overflows (in that order), and the entry's comment. Version needed as in
// EncodeLocalHeader. The entry is on disk 0.
std::string EncodeCentralHeader(const TZipHeaderInfo& entry, std::string_view storedName);

// The records that end an archive whose central directory `end` describes,
// written right after that directory: a Zip64 end record and its locator
// when 0xFFFF or more entries, or a directory size or offset that
// overflows, need them (the end record's fields then hold all-ones), then
// the end record with `end.comment`. The archive is on disk 0.
std::string EncodeEndRecords(const TEndCentral& end);

// --- Reading ----------------------------------------------------------------

// What a header's fixed part says about itself: its signature (not checked
// by the decoders) and the lengths of the name, extra field and comment
// that follow it.
struct HeaderFrame {
  std::uint32_t signature = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;  // 0 for a local header

  std::uint64_t VariableSize() const {
    return std::uint64_t{nameLength} + extraLength + commentLength;
  }
};

// Decodes the fixed part of a local header (kLocalHeaderSize bytes) into
// `entry`: its fields as stored, the sizes as their 32-bit fields hold
// them. Fields a local header lacks are left as they are. Empty (and
// `entry` unchanged) when there are fewer bytes.
std::optional<HeaderFrame> DecodeLocalHeader(std::string_view fixed, TZipHeaderInfo& entry);

// The same for a central header (kCentralHeaderSize bytes).
std::optional<HeaderFrame> DecodeCentralHeader(std::string_view fixed, TZipHeaderInfo& entry);

// Completes an entry from what follows its fixed part: the name, decoded
// (name_encoding.h) with the entry's flags and version made by and cut into
// folder and file part; from the extra field, Zip64 values for the sizes,
// offset and disk number that hold all-ones (a block too short for one
// leaves it as it is), a Unicode path that replaces the name, and an AES
// marker; and the comment. An entry whose flag bit 0 is set, whose method
// is 99 or that has an AES marker is marked encrypted. An extra block whose
// length runs past the field ends the field.
void DecodeHeaderTail(TZipHeaderInfo& entry, std::string_view name, std::string_view extra,
                      std::string_view comment);

// Decodes an end record from `bytes`, which start at its signature (not
// checked) and hold as much of its comment as was read. Empty when fewer
// than kEndRecordSize bytes. The fields are as stored; zip64 is false.
std::optional<TEndCentral> DecodeEndRecord(std::string_view bytes);

// The offset of the Zip64 end record that a Zip64 locator
// (kZip64LocatorSize bytes) names; empty when the bytes are no locator.
std::optional<std::uint64_t> DecodeZip64Locator(std::string_view bytes);

// The values of a Zip64 end record (kZip64EndRecordSize bytes); empty when
// the bytes are no Zip64 end record.
std::optional<TEndCentral> DecodeZip64EndRecord(std::string_view bytes);

// Takes into `end` the Zip64 end record's value for each field that holds
// all-ones (0xFFFF for the disks and counts) and marks it zip64.
void ApplyZip64EndRecord(TEndCentral& end, const TEndCentral& zip64);

}  // namespace archive::zip
