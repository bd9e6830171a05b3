// The records of a ZIP archive as this program keeps them in memory: one
// TZipHeaderInfo per entry (the fields of a central directory header) and
// the end of central directory record.
#pragma once

#include <cstdint>
#include <string>

namespace archive {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndCentralSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndCentralSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;

struct TZipHeaderInfo {
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dosDateTime = 0;  // date in the high word, time in the low word
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t diskNumberStart = 0;
  std::uint64_t localHeaderOffset = 0;
  std::string fileName;    // decoded, UTF-8, without folder part
  std::string folderPart;  // decoded, UTF-8, with its trailing separator
  std::string comment;
  bool encrypted = false;  // general purpose bit 0, method 99 or an AES extra field
};

struct TEndCentral {
  std::uint32_t thisDisk = 0;
  std::uint32_t centralDirectoryDisk = 0;
  std::uint64_t entriesOnDisk = 0;
  std::uint64_t totalEntries = 0;
  std::uint64_t centralDirectorySize = 0;
  std::uint64_t centralDirectoryOffset = 0;
  std::string comment;
  bool zip64 = false;  // a Zip64 end record and locator precede the end record
};

}  // namespace archive
