// Test helper: the raw records of an archive on disk, read with the
// decoders of zip_format.h, so tests can look at every field the writer put
// there: the fixed parts as stored (sizes and offsets as their 32-bit fields
// hold them), names and extra fields as bytes. Only for archives small
// enough to hold in memory, except that the entry data are never read.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/zip_format.h"

namespace writer_test {

struct RawEntry {
  archive::TZipHeaderInfo local;  // no names: see localName
  archive::zip::HeaderFrame localFrame;
  std::string localName;
  std::string localExtra;
  archive::TZipHeaderInfo central;  // no names: see centralName
  archive::zip::HeaderFrame centralFrame;
  std::string centralName;
  std::string centralExtra;
};

struct RawArchive {
  std::uint64_t fileSize = 0;
  std::uint32_t endSignature = 0;
  archive::TEndCentral end;  // the end record's own fields
  bool zip64 = false;
  archive::TEndCentral end64;  // the Zip64 end record's, when zip64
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
  const std::string endBytes = ReadAt(in, raw.fileSize - kEndRecordSize, kEndRecordSize);
  raw.endSignature = LoadLE32(reinterpret_cast<const unsigned char*>(endBytes.data()));
  raw.end = *DecodeEndRecord(endBytes);
  archive::TEndCentral end = raw.end;
  if (raw.fileSize >= kEndRecordSize + kZip64LocatorSize) {
    const auto zip64Offset = DecodeZip64Locator(
        ReadAt(in, raw.fileSize - kEndRecordSize - kZip64LocatorSize, kZip64LocatorSize));
    if (zip64Offset) {
      raw.zip64 = true;
      raw.end64 = *DecodeZip64EndRecord(ReadAt(in, *zip64Offset, kZip64EndRecordSize));
      ApplyZip64EndRecord(end, raw.end64);
    }
  }
  std::uint64_t pos = end.centralDirectoryOffset;
  for (std::uint64_t i = 0; i < end.totalEntries; ++i) {
    RawEntry e;
    e.centralFrame = *DecodeCentralHeader(ReadAt(in, pos, kCentralHeaderSize), e.central);
    pos += kCentralHeaderSize;
    e.centralName = ReadAt(in, pos, e.centralFrame.nameLength);
    pos += e.centralFrame.nameLength;
    e.centralExtra = ReadAt(in, pos, e.centralFrame.extraLength);
    pos += e.centralFrame.extraLength;
    const std::string comment = ReadAt(in, pos, e.centralFrame.commentLength);
    pos += e.centralFrame.commentLength;
    // The local header's offset, with a Zip64 value standing in for it.
    archive::TZipHeaderInfo full = e.central;
    DecodeHeaderTail(full, e.centralName, e.centralExtra, comment);
    const std::uint64_t local = full.localHeaderOffset;
    e.localFrame = *DecodeLocalHeader(ReadAt(in, local, kLocalHeaderSize), e.local);
    e.localName = ReadAt(in, local + kLocalHeaderSize, e.localFrame.nameLength);
    e.localExtra =
        ReadAt(in, local + kLocalHeaderSize + e.localFrame.nameLength, e.localFrame.extraLength);
    raw.entries.push_back(e);
  }
  return raw;
}

}  // namespace writer_test
