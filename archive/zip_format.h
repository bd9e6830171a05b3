// The byte layout of ZIP records: little-endian numbers, the fixed parts of
// the local header, central header, end records and the Zip64 extra field.
// Shared by the writer and the reader; nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_records.h"

namespace archive::zip {

// A 32-bit size or offset field, or a 16-bit count, that holds this value
// says "see the Zip64 record".
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kMax16 = 0xFFFF;

inline constexpr std::uint16_t kZip64ExtraTag = 0x0001;
inline constexpr std::uint16_t kUnicodePathExtraTag = 0x7075;
inline constexpr std::uint16_t kAesExtraTag = 0x9901;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

inline constexpr std::uint16_t kVersionDefault = 20;  // Deflate
inline constexpr std::uint16_t kVersionZip64 = 45;

// True when a 64-bit value does not fit a 32-bit field (all-ones included,
// since that value itself means "see the Zip64 field").
constexpr bool Overflows32(std::uint64_t value) { return value >= kMax32; }

// Little-endian loads and stores at a raw position.
std::uint16_t LoadLE16(const unsigned char* p);
std::uint32_t LoadLE32(const unsigned char* p);
std::uint64_t LoadLE64(const unsigned char* p);
void StoreLE16(unsigned char* p, std::uint16_t value);
void StoreLE32(unsigned char* p, std::uint32_t value);
void StoreLE64(unsigned char* p, std::uint64_t value);

// Appends little-endian numbers and bytes to a string.
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  ByteWriter& U16(std::uint16_t value);
  ByteWriter& U32(std::uint32_t value);
  ByteWriter& U64(std::uint64_t value);
  ByteWriter& Bytes(std::string_view bytes);

 private:
  std::string& out_;
};

// Reads little-endian numbers from a byte range. Reading past the end gives
// 0 and marks the reader as failed instead of touching memory outside it.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint16_t U16();
  std::uint32_t U32();
  std::uint64_t U64();
  std::string_view Bytes(std::size_t count);
  void Skip(std::size_t count);

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }

 private:
  bool Take(std::size_t count);

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Fixed 30-byte part of a local file header (name and extra field follow).
struct LocalHeader {
  static constexpr std::size_t kSize = 30;
  std::uint32_t signature = kLocalHeaderSignature;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dosDateTime = 0;  // date high, time low; stored time first
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;

  // Appends the 30 bytes.
  void EncodeTo(std::string& out) const;
  // Reads 30 bytes; the signature is not checked. Empty when fewer bytes.
  static std::optional<LocalHeader> Decode(std::string_view bytes);
};

// Fixed 46-byte part of a central directory header.
struct CentralHeader {
  static constexpr std::size_t kSize = 46;
  std::uint32_t signature = kCentralHeaderSignature;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dosDateTime = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskNumberStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;

  void EncodeTo(std::string& out) const;
  static std::optional<CentralHeader> Decode(std::string_view bytes);
};

// End of central directory record without its comment (22 bytes).
struct EndRecord {
  static constexpr std::size_t kSize = 22;
  std::uint32_t signature = kEndCentralSignature;
  std::uint16_t thisDisk = 0;
  std::uint16_t centralDirectoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t totalEntries = 0;
  std::uint32_t centralDirectorySize = 0;
  std::uint32_t centralDirectoryOffset = 0;
  std::uint16_t commentLength = 0;

  void EncodeTo(std::string& out) const;
  static std::optional<EndRecord> Decode(std::string_view bytes);
};

// Zip64 end of central directory record (56 bytes, no extensible data).
struct Zip64EndRecord {
  static constexpr std::size_t kSize = 56;
  static constexpr std::uint64_t kRecordSize = 44;  // what follows the size field
  std::uint32_t signature = kZip64EndCentralSignature;
  std::uint64_t recordSize = kRecordSize;
  std::uint16_t versionMadeBy = kVersionZip64;
  std::uint16_t versionNeeded = kVersionZip64;
  std::uint32_t thisDisk = 0;
  std::uint32_t centralDirectoryDisk = 0;
  std::uint64_t entriesOnDisk = 0;
  std::uint64_t totalEntries = 0;
  std::uint64_t centralDirectorySize = 0;
  std::uint64_t centralDirectoryOffset = 0;

  void EncodeTo(std::string& out) const;
  static std::optional<Zip64EndRecord> Decode(std::string_view bytes);
};

// Zip64 end of central directory locator (20 bytes).
struct Zip64Locator {
  static constexpr std::size_t kSize = 20;
  std::uint32_t signature = kZip64LocatorSignature;
  std::uint32_t zip64EndDisk = 0;
  std::uint64_t zip64EndOffset = 0;
  std::uint32_t totalDisks = 1;

  void EncodeTo(std::string& out) const;
  static std::optional<Zip64Locator> Decode(std::string_view bytes);
};

// One block of an extra field: its tag and its data.
struct ExtraBlock {
  std::uint16_t tag = 0;
  std::string_view data;
};

// Splits an extra field into its blocks. A block whose stated length runs
// past the end of the field ends the list (it and any rest are dropped).
std::vector<ExtraBlock> SplitExtraField(std::string_view extra);

// A Zip64 extended information block (tag, length, values) holding the
// given 8-byte values in order.
std::string EncodeZip64Extra(const std::vector<std::uint64_t>& values);

// The values a Zip64 block can stand in for. Before the call each holds the
// header's own field; after it, each field that held all-ones (0xFFFFFFFF,
// or 0xFFFF for the disk) holds the block's value, taken in the fixed order
// uncompressed size, compressed size, local header offset, disk number.
// Returns false when the block is too short for a value it should supply
// (that field is left as it was).
struct Zip64Values {
  std::uint64_t uncompressedSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t localHeaderOffset = 0;
  std::uint32_t diskNumberStart = 0;
};
bool ApplyZip64Extra(std::string_view data, Zip64Values& values);

}  // namespace archive::zip
