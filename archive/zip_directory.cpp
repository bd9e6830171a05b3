// Reads an archive's directory, or salvages it from the local headers.
#include "archive/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "archive/archive_error.h"
#include "archive/name_encoding.h"
#include "archive/zip_format.h"

namespace archive {

namespace {

// The end record plus the longest comment it can carry.
constexpr std::uint64_t kEndSearchSpan = zip::EndRecord::kSize + 0xFFFF;
constexpr std::uint16_t kMethodAes = 99;
// Version-needed values from here on are taken as noise, not a header.
constexpr std::uint16_t kSalvageVersionLimit = 0x0A00;
// A data descriptor with its signature, skipped after streamed entries.
constexpr std::uint64_t kDataDescriptorSize = 16;
constexpr std::size_t kScanChunk = 65536;

std::uint32_t Signature(std::string_view bytes) {
  return zip::LoadLE32(reinterpret_cast<const unsigned char*>(bytes.data()));
}

void SetName(TZipHeaderInfo& entry, const std::string& decoded) {
  auto split = SplitEntryName(decoded);
  entry.folderPart = std::move(split.folder);
  entry.fileName = std::move(split.file);
}

// Zip64 sizes and offset, the Unicode path and the AES marker.
void ApplyExtraField(TZipHeaderInfo& entry, std::string_view extra) {
  for (const auto& block : zip::SplitExtraField(extra)) {
    switch (block.tag) {
      case zip::kZip64ExtraTag: {
        zip::Zip64Values values;
        values.uncompressedSize = entry.uncompressedSize;
        values.compressedSize = entry.compressedSize;
        values.localHeaderOffset = entry.localHeaderOffset;
        values.diskNumberStart = entry.diskNumberStart;
        zip::ApplyZip64Extra(block.data, values);
        entry.uncompressedSize = values.uncompressedSize;
        entry.compressedSize = values.compressedSize;
        entry.localHeaderOffset = values.localHeaderOffset;
        entry.diskNumberStart = values.diskNumberStart;
        break;
      }
      case zip::kUnicodePathExtraTag:
        // Version byte and the CRC-32 of the header's name, then the name.
        if (block.data.size() > 5) {
          SetName(entry, DecodeEntryName(block.data.substr(5), kFlagUtf8Name, 0));
        }
        break;
      case zip::kAesExtraTag:
        entry.encrypted = true;
        break;
      default:
        break;
    }
  }
}

void MarkEncrypted(TZipHeaderInfo& entry) {
  if ((entry.flags & kFlagEncrypted) != 0 || entry.method == kMethodAes) {
    entry.encrypted = true;
  }
}

// One central header at the current position, or nothing when it cannot be
// read whole or its signature is wrong.
std::optional<TZipHeaderInfo> ReadCentralHeader(ArchiveInput& input) {
  const std::string fixed = input.ReadString(zip::CentralHeader::kSize);
  const auto header = zip::CentralHeader::Decode(fixed);
  if (!header || header->signature != kCentralHeaderSignature) {
    return std::nullopt;
  }
  const std::string name = input.ReadString(header->nameLength);
  const std::string extra = input.ReadString(header->extraLength);
  std::string comment = input.ReadString(header->commentLength);
  if (name.size() != header->nameLength || extra.size() != header->extraLength ||
      comment.size() != header->commentLength) {
    return std::nullopt;
  }
  TZipHeaderInfo entry;
  entry.versionMadeBy = header->versionMadeBy;
  entry.versionNeeded = header->versionNeeded;
  entry.flags = header->flags;
  entry.method = header->method;
  entry.dosDateTime = NormaliseDosDateTime(header->dosDateTime);
  entry.crc32 = header->crc32;
  entry.compressedSize = header->compressedSize;
  entry.uncompressedSize = header->uncompressedSize;
  entry.internalAttributes = header->internalAttributes;
  entry.externalAttributes = header->externalAttributes;
  entry.diskNumberStart = header->diskNumberStart;
  entry.localHeaderOffset = header->localHeaderOffset;
  entry.comment = std::move(comment);
  SetName(entry, DecodeEntryName(name, header->flags, header->versionMadeBy));
  ApplyExtraField(entry, extra);
  MarkEncrypted(entry);
  return entry;
}

// The central directory as the end record describes it, or nothing when a
// header cannot be read or two entries share one local header.
std::optional<std::vector<TZipHeaderInfo>> ReadCentralDirectory(ArchiveInput& input,
                                                                const TEndCentral& end) {
  std::vector<TZipHeaderInfo> entries;
  input.Seek(end.centralDirectoryOffset);
  // Each header takes at least 46 bytes, so a count no file could hold
  // ends at the first short read; nothing is reserved by the count.
  for (std::uint64_t i = 0; i < end.totalEntries; ++i) {
    auto entry = ReadCentralHeader(input);
    if (!entry) {
      return std::nullopt;
    }
    entries.push_back(std::move(*entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::tie(a.diskNumberStart, a.localHeaderOffset) <
           std::tie(b.diskNumberStart, b.localHeaderOffset);
  });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].diskNumberStart == entries[i - 1].diskNumberStart &&
        entries[i].localHeaderOffset == entries[i - 1].localHeaderOffset) {
      return std::nullopt;
    }
  }
  return entries;
}

// Offset of the first local header signature followed by a plausible
// version-needed value.
std::optional<std::uint64_t> FindFirstLocalHeader(ArchiveInput& input) {
  constexpr std::size_t kProbe = 6;  // signature and version needed
  std::uint64_t base = 0;
  while (base < input.Size()) {
    input.Seek(base);
    const std::string chunk = input.ReadString(kScanChunk);
    if (chunk.size() < kProbe) {
      break;
    }
    for (std::size_t i = 0; i + kProbe <= chunk.size(); ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(chunk.data() + i);
      if (zip::LoadLE32(p) == kLocalHeaderSignature &&
          zip::LoadLE16(p + 4) < kSalvageVersionLimit) {
        return base + i;
      }
    }
    // Keep the last bytes: a signature may straddle two chunks.
    base += chunk.size() - (kProbe - 1);
  }
  return std::nullopt;
}

// The entries salvaged from the local headers, and the end record that
// describes them; then central headers found after them fill in what
// local headers lack (sizes of streamed entries, attributes).
ZipDirectory SalvageFromLocalHeaders(ArchiveInput& input) {
  const auto first = FindFirstLocalHeader(input);
  if (!first) {
    throw EBadZipFile();
  }
  ZipDirectory directory;
  std::uint64_t position = *first;
  while (true) {
    input.Seek(position);
    const std::string fixed = input.ReadString(zip::LocalHeader::kSize);
    const auto header = zip::LocalHeader::Decode(fixed);
    if (!header || header->signature != kLocalHeaderSignature) {
      break;
    }
    const std::string name = input.ReadString(header->nameLength);
    const std::string extra = input.ReadString(header->extraLength);
    if (name.size() != header->nameLength || extra.size() != header->extraLength) {
      break;
    }
    TZipHeaderInfo entry;
    entry.versionNeeded = header->versionNeeded;
    entry.flags = header->flags;
    entry.method = header->method;
    entry.dosDateTime = NormaliseDosDateTime(header->dosDateTime);
    entry.crc32 = header->crc32;
    entry.compressedSize = header->compressedSize;
    entry.uncompressedSize = header->uncompressedSize;
    entry.localHeaderOffset = position;
    // Names are decoded as in the central directory, so this program's own
    // OEM form and UTF-8 names come back the same way.
    SetName(entry, DecodeEntryName(name, header->flags, 0));
    ApplyExtraField(entry, extra);
    entry.localHeaderOffset = position;
    MarkEncrypted(entry);
    std::uint64_t next = SaturatingAdd(input.Position(), entry.compressedSize);
    if ((header->flags & kFlagDataDescriptor) != 0) {
      next = SaturatingAdd(next, kDataDescriptorSize);
    }
    directory.entries.push_back(std::move(entry));
    position = next;
  }

  auto& end = directory.endCentral;
  end.entriesOnDisk = directory.entries.size();
  end.totalEntries = directory.entries.size();
  end.centralDirectoryOffset = position;

  std::map<std::uint64_t, std::size_t> byOffset;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    byOffset.emplace(directory.entries[i].localHeaderOffset, i);
  }
  input.Seek(position);
  while (auto central = ReadCentralHeader(input)) {
    const auto found = byOffset.find(central->localHeaderOffset);
    if (found != byOffset.end()) {
      auto& entry = directory.entries[found->second];
      const std::uint64_t offset = entry.localHeaderOffset;
      entry = std::move(*central);
      entry.localHeaderOffset = offset;
    }
  }
  return directory;
}

// The end record nearest to the end of the file, with the values of a
// Zip64 end record standing in for fields that hold all-ones.
std::optional<TEndCentral> FindEndRecord(ArchiveInput& input) {
  const std::uint64_t size = input.Size();
  const std::uint64_t span = std::min(size, kEndSearchSpan);
  const std::uint64_t tailStart = size - span;
  input.Seek(tailStart);
  const std::string tail = input.ReadString(static_cast<std::size_t>(span));
  if (tail.size() < zip::EndRecord::kSize) {
    return std::nullopt;
  }
  std::optional<std::size_t> hit;
  for (std::size_t pos = tail.size() - zip::EndRecord::kSize + 1; pos-- > 0;) {
    if (Signature(std::string_view(tail).substr(pos)) == kEndCentralSignature) {
      hit = pos;
      break;
    }
  }
  if (!hit) {
    return std::nullopt;
  }
  const auto record = zip::EndRecord::Decode(std::string_view(tail).substr(*hit));
  if (!record) {
    return std::nullopt;
  }
  TEndCentral end;
  end.thisDisk = record->thisDisk;
  end.centralDirectoryDisk = record->centralDirectoryDisk;
  end.entriesOnDisk = record->entriesOnDisk;
  end.totalEntries = record->totalEntries;
  end.centralDirectorySize = record->centralDirectorySize;
  end.centralDirectoryOffset = record->centralDirectoryOffset;
  const std::size_t commentStart = *hit + zip::EndRecord::kSize;
  end.comment = tail.substr(
      commentStart, std::min<std::size_t>(record->commentLength, tail.size() - commentStart));

  const std::uint64_t endOffset = tailStart + *hit;
  if (endOffset < zip::Zip64Locator::kSize) {
    return end;
  }
  input.Seek(endOffset - zip::Zip64Locator::kSize);
  const auto locator = zip::Zip64Locator::Decode(input.ReadString(zip::Zip64Locator::kSize));
  if (!locator || locator->signature != kZip64LocatorSignature) {
    return end;
  }
  input.Seek(locator->zip64EndOffset);
  const auto zip64 = zip::Zip64EndRecord::Decode(input.ReadString(zip::Zip64EndRecord::kSize));
  if (!zip64 || zip64->signature != kZip64EndCentralSignature) {
    return end;
  }
  end.zip64 = true;
  if (record->thisDisk == zip::kMax16) end.thisDisk = zip64->thisDisk;
  if (record->centralDirectoryDisk == zip::kMax16) {
    end.centralDirectoryDisk = zip64->centralDirectoryDisk;
  }
  if (record->entriesOnDisk == zip::kMax16) end.entriesOnDisk = zip64->entriesOnDisk;
  if (record->totalEntries == zip::kMax16) end.totalEntries = zip64->totalEntries;
  if (record->centralDirectorySize == zip::kMax32) {
    end.centralDirectorySize = zip64->centralDirectorySize;
  }
  if (record->centralDirectoryOffset == zip::kMax32) {
    end.centralDirectoryOffset = zip64->centralDirectoryOffset;
  }
  return end;
}

}  // namespace

ZipDirectory ReadZipDirectory(ArchiveInput& input) {
  ZipDirectory directory;
  if (input.Size() == 0) {
    return directory;
  }
  auto end = FindEndRecord(input);
  // Parts of a split or spanned set are not read: with only this one file
  // such an archive is incomplete.
  if (!end || end->thisDisk < end->centralDirectoryDisk || end->thisDisk != 0) {
    throw EIncompleteZip();
  }
  directory.endCentral = *end;
  if (auto entries = ReadCentralDirectory(input, *end)) {
    directory.entries = std::move(*entries);
    return directory;
  }
  return SalvageFromLocalHeaders(input);
}

std::uint32_t NormaliseDosDateTime(std::uint32_t dosDateTime) {
  std::uint32_t time = dosDateTime & 0xFFFF;
  std::uint32_t date = dosDateTime >> 16;
  std::uint32_t seconds2 = time & 0x1F;
  std::uint32_t minutes = (time >> 5) & 0x3F;
  std::uint32_t hours = time >> 11;
  std::uint32_t day = date & 0x1F;
  std::uint32_t month = (date >> 5) & 0x0F;
  std::uint32_t year = date >> 9;  // since 1980
  hours = std::min<std::uint32_t>(hours, 23);
  minutes = std::min<std::uint32_t>(minutes, 59);
  seconds2 = std::min<std::uint32_t>(seconds2, 29);
  year = std::min<std::uint32_t>(year, 2099 - 1980);
  month = std::clamp<std::uint32_t>(month, 1, 12);
  day = std::max<std::uint32_t>(day, 1);
  time = (hours << 11) | (minutes << 5) | seconds2;
  date = (year << 9) | (month << 5) | day;
  return (date << 16) | time;
}

}  // namespace archive
