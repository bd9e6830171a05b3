// Encodes and decodes the fixed parts of the ZIP records.
#include "archive/zip_format.h"

namespace archive::zip {

std::uint16_t LoadLE16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LoadLE32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t LoadLE64(const unsigned char* p) {
  return static_cast<std::uint64_t>(LoadLE32(p)) |
         (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
}

void StoreLE16(unsigned char* p, std::uint16_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

void StoreLE32(unsigned char* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

void StoreLE64(unsigned char* p, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

ByteWriter& ByteWriter::U16(std::uint16_t value) {
  unsigned char b[2];
  StoreLE16(b, value);
  out_.append(reinterpret_cast<const char*>(b), sizeof b);
  return *this;
}

ByteWriter& ByteWriter::U32(std::uint32_t value) {
  unsigned char b[4];
  StoreLE32(b, value);
  out_.append(reinterpret_cast<const char*>(b), sizeof b);
  return *this;
}

ByteWriter& ByteWriter::U64(std::uint64_t value) {
  unsigned char b[8];
  StoreLE64(b, value);
  out_.append(reinterpret_cast<const char*>(b), sizeof b);
  return *this;
}

ByteWriter& ByteWriter::Bytes(std::string_view bytes) {
  out_.append(bytes);
  return *this;
}

bool ByteReader::Take(std::size_t count) {
  if (!ok_ || count > bytes_.size() - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}

std::uint16_t ByteReader::U16() {
  if (!Take(2)) return 0;
  auto value = LoadLE16(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  pos_ += 2;
  return value;
}

std::uint32_t ByteReader::U32() {
  if (!Take(4)) return 0;
  auto value = LoadLE32(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  pos_ += 4;
  return value;
}

std::uint64_t ByteReader::U64() {
  if (!Take(8)) return 0;
  auto value = LoadLE64(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  pos_ += 8;
  return value;
}

std::string_view ByteReader::Bytes(std::size_t count) {
  if (!Take(count)) return {};
  auto part = bytes_.substr(pos_, count);
  pos_ += count;
  return part;
}

void ByteReader::Skip(std::size_t count) {
  if (Take(count)) pos_ += count;
}

void LocalHeader::EncodeTo(std::string& out) const {
  ByteWriter(out)
      .U32(signature)
      .U16(versionNeeded)
      .U16(flags)
      .U16(method)
      .U32(dosDateTime)
      .U32(crc32)
      .U32(compressedSize)
      .U32(uncompressedSize)
      .U16(nameLength)
      .U16(extraLength);
}

std::optional<LocalHeader> LocalHeader::Decode(std::string_view bytes) {
  ByteReader in(bytes);
  LocalHeader h;
  h.signature = in.U32();
  h.versionNeeded = in.U16();
  h.flags = in.U16();
  h.method = in.U16();
  h.dosDateTime = in.U32();
  h.crc32 = in.U32();
  h.compressedSize = in.U32();
  h.uncompressedSize = in.U32();
  h.nameLength = in.U16();
  h.extraLength = in.U16();
  if (!in.ok()) return std::nullopt;
  return h;
}

void CentralHeader::EncodeTo(std::string& out) const {
  ByteWriter(out)
      .U32(signature)
      .U16(versionMadeBy)
      .U16(versionNeeded)
      .U16(flags)
      .U16(method)
      .U32(dosDateTime)
      .U32(crc32)
      .U32(compressedSize)
      .U32(uncompressedSize)
      .U16(nameLength)
      .U16(extraLength)
      .U16(commentLength)
      .U16(diskNumberStart)
      .U16(internalAttributes)
      .U32(externalAttributes)
      .U32(localHeaderOffset);
}

std::optional<CentralHeader> CentralHeader::Decode(std::string_view bytes) {
  ByteReader in(bytes);
  CentralHeader h;
  h.signature = in.U32();
  h.versionMadeBy = in.U16();
  h.versionNeeded = in.U16();
  h.flags = in.U16();
  h.method = in.U16();
  h.dosDateTime = in.U32();
  h.crc32 = in.U32();
  h.compressedSize = in.U32();
  h.uncompressedSize = in.U32();
  h.nameLength = in.U16();
  h.extraLength = in.U16();
  h.commentLength = in.U16();
  h.diskNumberStart = in.U16();
  h.internalAttributes = in.U16();
  h.externalAttributes = in.U32();
  h.localHeaderOffset = in.U32();
  if (!in.ok()) return std::nullopt;
  return h;
}

void EndRecord::EncodeTo(std::string& out) const {
  ByteWriter(out)
      .U32(signature)
      .U16(thisDisk)
      .U16(centralDirectoryDisk)
      .U16(entriesOnDisk)
      .U16(totalEntries)
      .U32(centralDirectorySize)
      .U32(centralDirectoryOffset)
      .U16(commentLength);
}

std::optional<EndRecord> EndRecord::Decode(std::string_view bytes) {
  ByteReader in(bytes);
  EndRecord r;
  r.signature = in.U32();
  r.thisDisk = in.U16();
  r.centralDirectoryDisk = in.U16();
  r.entriesOnDisk = in.U16();
  r.totalEntries = in.U16();
  r.centralDirectorySize = in.U32();
  r.centralDirectoryOffset = in.U32();
  r.commentLength = in.U16();
  if (!in.ok()) return std::nullopt;
  return r;
}

void Zip64EndRecord::EncodeTo(std::string& out) const {
  ByteWriter(out)
      .U32(signature)
      .U64(recordSize)
      .U16(versionMadeBy)
      .U16(versionNeeded)
      .U32(thisDisk)
      .U32(centralDirectoryDisk)
      .U64(entriesOnDisk)
      .U64(totalEntries)
      .U64(centralDirectorySize)
      .U64(centralDirectoryOffset);
}

std::optional<Zip64EndRecord> Zip64EndRecord::Decode(std::string_view bytes) {
  ByteReader in(bytes);
  Zip64EndRecord r;
  r.signature = in.U32();
  r.recordSize = in.U64();
  r.versionMadeBy = in.U16();
  r.versionNeeded = in.U16();
  r.thisDisk = in.U32();
  r.centralDirectoryDisk = in.U32();
  r.entriesOnDisk = in.U64();
  r.totalEntries = in.U64();
  r.centralDirectorySize = in.U64();
  r.centralDirectoryOffset = in.U64();
  if (!in.ok()) return std::nullopt;
  return r;
}

void Zip64Locator::EncodeTo(std::string& out) const {
  ByteWriter(out).U32(signature).U32(zip64EndDisk).U64(zip64EndOffset).U32(totalDisks);
}

std::optional<Zip64Locator> Zip64Locator::Decode(std::string_view bytes) {
  ByteReader in(bytes);
  Zip64Locator l;
  l.signature = in.U32();
  l.zip64EndDisk = in.U32();
  l.zip64EndOffset = in.U64();
  l.totalDisks = in.U32();
  if (!in.ok()) return std::nullopt;
  return l;
}

std::vector<ExtraBlock> SplitExtraField(std::string_view extra) {
  std::vector<ExtraBlock> blocks;
  ByteReader in(extra);
  while (in.remaining() >= 4) {
    ExtraBlock block;
    block.tag = in.U16();
    const std::uint16_t length = in.U16();
    block.data = in.Bytes(length);
    if (!in.ok()) break;
    blocks.push_back(block);
  }
  return blocks;
}

std::string EncodeZip64Extra(const std::vector<std::uint64_t>& values) {
  std::string out;
  ByteWriter writer(out);
  writer.U16(kZip64ExtraTag).U16(static_cast<std::uint16_t>(values.size() * 8));
  for (std::uint64_t value : values) {
    writer.U64(value);
  }
  return out;
}

bool ApplyZip64Extra(std::string_view data, Zip64Values& values) {
  ByteReader in(data);
  auto take64 = [&](std::uint64_t& field) {
    if (field != kMax32) return true;
    const std::uint64_t value = in.U64();
    if (!in.ok()) return false;
    field = value;
    return true;
  };
  if (!take64(values.uncompressedSize) || !take64(values.compressedSize) ||
      !take64(values.localHeaderOffset)) {
    return false;
  }
  if (values.diskNumberStart == kMax16) {
    const std::uint32_t disk = in.U32();
    if (!in.ok()) return false;
    values.diskNumberStart = disk;
  }
  return true;
}

}  // namespace archive::zip
