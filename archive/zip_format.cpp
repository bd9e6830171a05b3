// Encodes and decodes the ZIP records, field by field in their order on the
// disk, and keeps the Zip64 rules of both directions.
#include "archive/zip_format.h"

#include <algorithm>
#include <vector>

#include "archive/name_encoding.h"

namespace archive::zip {

namespace {

// A 32-bit size or offset field, or a 16-bit disk or count field, that holds
// this value says "see the Zip64 record".
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;

constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kUnicodePathExtraTag = 0x7075;
constexpr std::uint16_t kAesExtraTag = 0x9901;
constexpr std::uint16_t kMethodAes = 99;

constexpr std::uint16_t kVersionDefault = 20;  // Deflate
constexpr std::uint16_t kVersionZip64 = 45;

// What follows the size field of a Zip64 end record without extensible data.
constexpr std::uint64_t kZip64EndRecordRest = kZip64EndRecordSize - 12;

// The one little-endian load and store.
template <typename T>
T LoadLE(const unsigned char* p) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value = static_cast<T>(value | static_cast<T>(static_cast<T>(p[i]) << (8 * i)));
  }
  return value;
}

template <typename T>
void AppendLE(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

// Appends little-endian numbers and bytes to a string.
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  ByteWriter& U16(std::uint16_t value) { return Put(value); }
  ByteWriter& U32(std::uint32_t value) { return Put(value); }
  ByteWriter& U64(std::uint64_t value) { return Put(value); }
  ByteWriter& Bytes(std::string_view bytes) {
    out_.append(bytes);
    return *this;
  }

 private:
  template <typename T>
  ByteWriter& Put(T value) {
    AppendLE(out_, value);
    return *this;
  }

  std::string& out_;
};

// Reads little-endian numbers from a byte range. Reading past the end gives
// 0 and marks the reader as failed instead of touching memory outside it.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint16_t U16() { return Get<std::uint16_t>(); }
  std::uint32_t U32() { return Get<std::uint32_t>(); }
  std::uint64_t U64() { return Get<std::uint64_t>(); }
  std::string_view Bytes(std::size_t count) {
    if (!Take(count)) return {};
    const auto part = bytes_.substr(pos_, count);
    pos_ += count;
    return part;
  }
  void Skip(std::size_t count) {
    if (Take(count)) pos_ += count;
  }

  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }

 private:
  bool Take(std::size_t count) {
    if (!ok_ || count > bytes_.size() - pos_) {
      ok_ = false;
    }
    return ok_;
  }

  template <typename T>
  T Get() {
    if (!Take(sizeof(T))) return 0;
    const T value = LoadLE<T>(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
    pos_ += sizeof(T);
    return value;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::uint16_t Length16(std::size_t size) { return static_cast<std::uint16_t>(size); }

// The values of a header that go to its Zip64 block, in the block's order:
// uncompressed size, compressed size, local header offset.
class Zip64Block {
 public:
  // The value for the 32-bit field: the value itself, or all-ones when it
  // goes to the block instead.
  std::uint32_t Field(std::uint64_t value, bool toBlock) {
    if (!toBlock) return static_cast<std::uint32_t>(value);
    values_.push_back(value);
    return kMax32;
  }
  // The block with its tag and length; empty when no value went to it.
  std::string Bytes() const {
    std::string bytes;
    if (values_.empty()) return bytes;
    ByteWriter out(bytes);
    out.U16(kZip64ExtraTag).U16(Length16(values_.size() * 8));
    for (const std::uint64_t value : values_) out.U64(value);
    return bytes;
  }

 private:
  std::vector<std::uint64_t> values_;
};

// The fields local and central headers share, from the version needed to
// the extra field's length; the sizes as their 32-bit fields hold them.
void PutSharedFields(ByteWriter& out, const TZipHeaderInfo& entry, std::uint32_t compressed,
                     std::uint32_t uncompressed, std::string_view name, std::string_view extra) {
  out.U16(extra.empty() ? kVersionDefault : kVersionZip64)
      .U16(entry.flags)
      .U16(entry.method)
      .U32(entry.dosDateTime)
      .U32(entry.crc32)
      .U32(compressed)
      .U32(uncompressed)
      .U16(Length16(name.size()))
      .U16(Length16(extra.size()));
}

void GetSharedFields(ByteReader& in, TZipHeaderInfo& entry, HeaderFrame& frame) {
  entry.versionNeeded = in.U16();
  entry.flags = in.U16();
  entry.method = in.U16();
  entry.dosDateTime = in.U32();
  entry.crc32 = in.U32();
  entry.compressedSize = in.U32();
  entry.uncompressedSize = in.U32();
  frame.nameLength = in.U16();
  frame.extraLength = in.U16();
}

void SetName(TZipHeaderInfo& entry, const std::string& decoded) {
  auto split = SplitEntryName(decoded);
  entry.folderPart = std::move(split.folder);
  entry.fileName = std::move(split.file);
}

// Takes the block's values for the fields that hold all-ones, in the fixed
// order; stops at the first value the block is too short for.
void ApplyZip64Extra(std::string_view data, TZipHeaderInfo& entry) {
  ByteReader in(data);
  for (std::uint64_t* field :
       {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset}) {
    if (*field != kMax32) continue;
    const std::uint64_t value = in.U64();
    if (!in.ok()) return;
    *field = value;
  }
  if (entry.diskNumberStart == kMax16) {
    const std::uint32_t disk = in.U32();
    if (in.ok()) entry.diskNumberStart = disk;
  }
}

// Each block of an extra field in turn: its tag and its data. A block whose
// stated length runs past the end of the field ends it.
void ApplyExtraField(TZipHeaderInfo& entry, std::string_view extra) {
  ByteReader in(extra);
  while (in.remaining() >= 4) {
    const std::uint16_t tag = in.U16();
    const std::uint16_t length = in.U16();
    const std::string_view data = in.Bytes(length);
    if (!in.ok()) break;
    switch (tag) {
      case kZip64ExtraTag:
        ApplyZip64Extra(data, entry);
        break;
      case kUnicodePathExtraTag:
        // Version byte and the CRC-32 of the header's name, then the name.
        if (data.size() > 5) {
          SetName(entry, DecodeEntryName(data.substr(5), kFlagUtf8Name, 0));
        }
        break;
      case kAesExtraTag:
        entry.encrypted = true;
        break;
      default:
        break;
    }
  }
}

std::uint16_t Count16(std::uint64_t value) {
  return value >= kMax16 ? kMax16 : static_cast<std::uint16_t>(value);
}

std::uint32_t Value32(std::uint64_t value) {
  return Overflows32(value) ? kMax32 : static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint16_t LoadLE16(const unsigned char* p) { return LoadLE<std::uint16_t>(p); }
std::uint32_t LoadLE32(const unsigned char* p) { return LoadLE<std::uint32_t>(p); }
std::uint64_t LoadLE64(const unsigned char* p) { return LoadLE<std::uint64_t>(p); }

std::string EncodeLocalHeader(const TZipHeaderInfo& entry, std::string_view storedName,
                              bool zip64Sizes) {
  const bool sizesInBlock =
      zip64Sizes || Overflows32(entry.uncompressedSize) || Overflows32(entry.compressedSize);
  Zip64Block block;
  const std::uint32_t uncompressed = block.Field(entry.uncompressedSize, sizesInBlock);
  const std::uint32_t compressed = block.Field(entry.compressedSize, sizesInBlock);
  // A local header has no offset field: the value only goes to the block.
  block.Field(entry.localHeaderOffset, Overflows32(entry.localHeaderOffset));
  const std::string extra = block.Bytes();

  std::string bytes;
  ByteWriter out(bytes);
  out.U32(kLocalHeaderSignature);
  PutSharedFields(out, entry, compressed, uncompressed, storedName, extra);
  out.Bytes(storedName).Bytes(extra);
  return bytes;
}

std::string EncodeCentralHeader(const TZipHeaderInfo& entry, std::string_view storedName) {
  Zip64Block block;
  const std::uint32_t uncompressed =
      block.Field(entry.uncompressedSize, Overflows32(entry.uncompressedSize));
  const std::uint32_t compressed =
      block.Field(entry.compressedSize, Overflows32(entry.compressedSize));
  const std::uint32_t offset =
      block.Field(entry.localHeaderOffset, Overflows32(entry.localHeaderOffset));
  const std::string extra = block.Bytes();

  std::string bytes;
  ByteWriter out(bytes);
  out.U32(kCentralHeaderSignature).U16(entry.versionMadeBy);
  PutSharedFields(out, entry, compressed, uncompressed, storedName, extra);
  out.U16(Length16(entry.comment.size()))
      .U16(0)  // disk number start
      .U16(entry.internalAttributes)
      .U32(entry.externalAttributes)
      .U32(offset)
      .Bytes(storedName)
      .Bytes(extra)
      .Bytes(entry.comment);
  return bytes;
}

std::string EncodeEndRecords(const TEndCentral& end) {
  const bool zip64 = end.entriesOnDisk >= kMax16 || end.totalEntries >= kMax16 ||
                     Overflows32(end.centralDirectorySize) ||
                     Overflows32(end.centralDirectoryOffset);
  std::string bytes;
  ByteWriter out(bytes);
  if (zip64) {
    out.U32(kZip64EndCentralSignature)
        .U64(kZip64EndRecordRest)
        .U16(kVersionZip64)  // made by
        .U16(kVersionZip64)  // needed
        .U32(0)              // this disk
        .U32(0)              // disk of the central directory
        .U64(end.entriesOnDisk)
        .U64(end.totalEntries)
        .U64(end.centralDirectorySize)
        .U64(end.centralDirectoryOffset);
    out.U32(kZip64LocatorSignature)
        .U32(0)  // disk of the Zip64 end record
        .U64(end.centralDirectoryOffset + end.centralDirectorySize)
        .U32(1);  // total disks
  }
  out.U32(kEndCentralSignature)
      .U16(0)  // this disk
      .U16(0)  // disk of the central directory
      .U16(Count16(end.entriesOnDisk))
      .U16(Count16(end.totalEntries))
      .U32(Value32(end.centralDirectorySize))
      .U32(Value32(end.centralDirectoryOffset))
      .U16(Length16(end.comment.size()))
      .Bytes(end.comment);
  return bytes;
}

std::optional<HeaderFrame> DecodeLocalHeader(std::string_view fixed, TZipHeaderInfo& entry) {
  if (fixed.size() < kLocalHeaderSize) return std::nullopt;
  ByteReader in(fixed);
  HeaderFrame frame;
  frame.signature = in.U32();
  GetSharedFields(in, entry, frame);
  return frame;
}

std::optional<HeaderFrame> DecodeCentralHeader(std::string_view fixed, TZipHeaderInfo& entry) {
  if (fixed.size() < kCentralHeaderSize) return std::nullopt;
  ByteReader in(fixed);
  HeaderFrame frame;
  frame.signature = in.U32();
  entry.versionMadeBy = in.U16();
  GetSharedFields(in, entry, frame);
  frame.commentLength = in.U16();
  entry.diskNumberStart = in.U16();
  entry.internalAttributes = in.U16();
  entry.externalAttributes = in.U32();
  entry.localHeaderOffset = in.U32();
  return frame;
}

void DecodeHeaderTail(TZipHeaderInfo& entry, std::string_view name, std::string_view extra,
                      std::string_view comment) {
  SetName(entry, DecodeEntryName(name, entry.flags, entry.versionMadeBy));
  ApplyExtraField(entry, extra);
  entry.comment = comment;
  if ((entry.flags & kFlagEncrypted) != 0 || entry.method == kMethodAes) {
    entry.encrypted = true;
  }
}

std::optional<TEndCentral> DecodeEndRecord(std::string_view bytes) {
  if (bytes.size() < kEndRecordSize) return std::nullopt;
  ByteReader in(bytes);
  in.Skip(4);  // signature
  TEndCentral end;
  end.thisDisk = in.U16();
  end.centralDirectoryDisk = in.U16();
  end.entriesOnDisk = in.U16();
  end.totalEntries = in.U16();
  end.centralDirectorySize = in.U32();
  end.centralDirectoryOffset = in.U32();
  const std::uint16_t commentLength = in.U16();
  end.comment = bytes.substr(kEndRecordSize, std::min<std::size_t>(commentLength, in.remaining()));
  return end;
}

std::optional<std::uint64_t> DecodeZip64Locator(std::string_view bytes) {
  if (bytes.size() < kZip64LocatorSize) return std::nullopt;
  ByteReader in(bytes);
  if (in.U32() != kZip64LocatorSignature) return std::nullopt;
  in.Skip(4);  // disk of the Zip64 end record
  return in.U64();
}

std::optional<TEndCentral> DecodeZip64EndRecord(std::string_view bytes) {
  if (bytes.size() < kZip64EndRecordSize) return std::nullopt;
  ByteReader in(bytes);
  if (in.U32() != kZip64EndCentralSignature) return std::nullopt;
  in.Skip(8 + 2 + 2);  // record size, versions made by and needed
  TEndCentral end;
  end.thisDisk = in.U32();
  end.centralDirectoryDisk = in.U32();
  end.entriesOnDisk = in.U64();
  end.totalEntries = in.U64();
  end.centralDirectorySize = in.U64();
  end.centralDirectoryOffset = in.U64();
  end.zip64 = true;
  return end;
}

void ApplyZip64EndRecord(TEndCentral& end, const TEndCentral& zip64) {
  end.zip64 = true;
  if (end.thisDisk == kMax16) end.thisDisk = zip64.thisDisk;
  if (end.centralDirectoryDisk == kMax16) end.centralDirectoryDisk = zip64.centralDirectoryDisk;
  if (end.entriesOnDisk == kMax16) end.entriesOnDisk = zip64.entriesOnDisk;
  if (end.totalEntries == kMax16) end.totalEntries = zip64.totalEntries;
  if (end.centralDirectorySize == kMax32) end.centralDirectorySize = zip64.centralDirectorySize;
  if (end.centralDirectoryOffset == kMax32) {
    end.centralDirectoryOffset = zip64.centralDirectoryOffset;
  }
}

}  // namespace archive::zip
