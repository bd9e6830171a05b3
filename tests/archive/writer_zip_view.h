// Test helper: the raw records of an archive on disk, read with the record
// layouts of zip_format.h, so tests can look at every field the writer put
// there. Only for archives small enough to hold in memory, except that the
// entry data are never read.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/zip_format.h"

namespace writer_test {

struct RawEntry {
  archive::zip::LocalHeader local;
  std::string localName;
  std::string localExtra;
  archive::zip::CentralHeader central;
  std::string centralName;
  std::string centralExtra;
};

struct RawArchive {
  std::uint64_t fileSize = 0;
  archive::zip::EndRecord end;
  bool zip64 = false;
  archive::zip::Zip64EndRecord end64;
  std::vector<RawEntry> entries;
};

inline std::string ReadAt(std::ifstream& in, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::size_t>(in.gcount()) != size) {
    throw std::runtime_error("archive too short");
  }
  return bytes;
}

// Reads an archive that has no comment (the end record is its last 22 bytes).
inline RawArchive ReadRawArchive(const std::string& path) {
  using namespace archive::zip;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  in.seekg(0, std::ios::end);
  RawArchive raw;
  raw.fileSize = static_cast<std::uint64_t>(in.tellg());
  raw.end = *EndRecord::Decode(ReadAt(in, raw.fileSize - EndRecord::kSize, EndRecord::kSize));
  std::uint64_t cdOffset = raw.end.centralDirectoryOffset;
  std::uint64_t count = raw.end.totalEntries;
  if (raw.fileSize >= EndRecord::kSize + Zip64Locator::kSize) {
    auto locator = *Zip64Locator::Decode(
        ReadAt(in, raw.fileSize - EndRecord::kSize - Zip64Locator::kSize, Zip64Locator::kSize));
    if (locator.signature == archive::kZip64LocatorSignature) {
      raw.zip64 = true;
      raw.end64 =
          *Zip64EndRecord::Decode(ReadAt(in, locator.zip64EndOffset, Zip64EndRecord::kSize));
      cdOffset = raw.end64.centralDirectoryOffset;
      count = raw.end64.totalEntries;
    }
  }
  std::uint64_t pos = cdOffset;
  for (std::uint64_t i = 0; i < count; ++i) {
    RawEntry e;
    e.central = *CentralHeader::Decode(ReadAt(in, pos, CentralHeader::kSize));
    pos += CentralHeader::kSize;
    e.centralName = ReadAt(in, pos, e.central.nameLength);
    pos += e.central.nameLength;
    e.centralExtra = ReadAt(in, pos, e.central.extraLength);
    pos += e.central.extraLength + e.central.commentLength;
    Zip64Values v{e.central.uncompressedSize, e.central.compressedSize, e.central.localHeaderOffset,
                  e.central.diskNumberStart};
    for (const auto& block : SplitExtraField(e.centralExtra)) {
      if (block.tag == kZip64ExtraTag) ApplyZip64Extra(block.data, v);
    }
    std::uint64_t local = v.localHeaderOffset;
    e.local = *LocalHeader::Decode(ReadAt(in, local, LocalHeader::kSize));
    e.localName = ReadAt(in, local + LocalHeader::kSize, e.local.nameLength);
    e.localExtra = ReadAt(in, local + LocalHeader::kSize + e.local.nameLength, e.local.extraLength);
    raw.entries.push_back(e);
  }
  return raw;
}

}  // namespace writer_test
