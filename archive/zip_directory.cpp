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
#include "archive/zip_format.h"

namespace archive {

namespace {

// The end record plus the longest comment it can carry.
constexpr std::uint64_t kEndSearchSpan = zip::kEndRecordSize + 0xFFFF;
// Version-needed values from here on are taken as noise, not a header.
constexpr std::uint16_t kSalvageVersionLimit = 0x0A00;
// A data descriptor with its signature, skipped after streamed entries.
constexpr std::uint64_t kDataDescriptorSize = 16;
constexpr std::size_t kScanChunk = 65536;

std::uint32_t Signature(std::string_view bytes) {
  return zip::LoadLE32(reinterpret_cast<const unsigned char*>(bytes.data()));
}

// The bytes of directory headers read so far, held to the cap.
class HeaderBudget {
 public:
  explicit HeaderBudget(std::uint64_t cap) : left_(cap) {}
  // Raises EBadZipFile once the headers come to more than the cap.
  void Take(std::uint64_t bytes) {
    if (bytes > left_) {
      throw EBadZipFile();
    }
    left_ -= bytes;
  }

 private:
  std::uint64_t left_;
};

// One central header at the current position, or nothing when it cannot be
// read whole or its signature is wrong.
std::optional<TZipHeaderInfo> ReadCentralHeader(ArchiveInput& input, HeaderBudget& budget) {
  TZipHeaderInfo entry;
  const auto frame = zip::DecodeCentralHeader(input.ReadString(zip::kCentralHeaderSize), entry);
  if (!frame || frame->signature != kCentralHeaderSignature) {
    return std::nullopt;
  }
  budget.Take(std::uint64_t{zip::kCentralHeaderSize} + frame->nameLength + frame->extraLength +
              frame->commentLength);
  const std::string name = input.ReadString(frame->nameLength);
  const std::string extra = input.ReadString(frame->extraLength);
  const std::string comment = input.ReadString(frame->commentLength);
  if (name.size() != frame->nameLength || extra.size() != frame->extraLength ||
      comment.size() != frame->commentLength) {
    return std::nullopt;
  }
  entry.dosDateTime = NormaliseDosDateTime(entry.dosDateTime);
  zip::DecodeHeaderTail(entry, name, extra, comment);
  return entry;
}

// The central directory as the end record describes it, or nothing when a
// header cannot be read or two entries share one local header.
std::optional<EntryList> ReadCentralDirectory(ArchiveInput& input, const TEndCentral& end,
                                              std::uint64_t cap) {
  EntryList entries;
  HeaderBudget budget(cap);
  input.Seek(end.centralDirectoryOffset);
  // Each header takes at least 46 bytes, so a count no file (and no
  // directory within the cap) could hold ends at the first short read, and
  // only as many entries are reserved as the bytes there could hold.
  const std::uint64_t after =
      input.Size() > end.centralDirectoryOffset ? input.Size() - end.centralDirectoryOffset : 0;
  entries.Reserve(static_cast<std::size_t>(std::min(
      {end.totalEntries, after / zip::kCentralHeaderSize, cap / zip::kCentralHeaderSize})));
  for (std::uint64_t i = 0; i < end.totalEntries; ++i) {
    const HeaderPlace place{input.Position(), true};
    auto entry = ReadCentralHeader(input, budget);
    if (!entry) {
      return std::nullopt;
    }
    entries.Add(*entry, place);
  }
  if (entries.SortByLocalHeader()) {
    return std::nullopt;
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
ZipDirectory SalvageFromLocalHeaders(ArchiveInput& input, const TEndCentral& claimed,
                                     std::uint64_t cap) {
  const auto first = FindFirstLocalHeader(input);
  if (!first) {
    throw EBadZipFile();
  }
  // The local headers stand in for a directory, under the same bounds.
  HeaderBudget budget(cap);
  const std::uint64_t mostEntries = claimed.zip64 ? UINT64_MAX : kEntriesWithoutZip64;
  ZipDirectory directory;
  std::uint64_t position = *first;
  while (true) {
    input.Seek(position);
    TZipHeaderInfo entry;
    const auto frame = zip::DecodeLocalHeader(input.ReadString(zip::kLocalHeaderSize), entry);
    if (!frame || frame->signature != kLocalHeaderSignature) {
      break;
    }
    if (directory.entries.size() == mostEntries) {
      throw EBadZipFile();
    }
    budget.Take(std::uint64_t{zip::kLocalHeaderSize} + frame->nameLength + frame->extraLength);
    const std::string name = input.ReadString(frame->nameLength);
    const std::string extra = input.ReadString(frame->extraLength);
    if (name.size() != frame->nameLength || extra.size() != frame->extraLength) {
      break;
    }
    entry.dosDateTime = NormaliseDosDateTime(entry.dosDateTime);
    // Names are decoded as in the central directory, so this program's own
    // OEM form and UTF-8 names come back the same way.
    zip::DecodeHeaderTail(entry, name, extra, {});
    entry.localHeaderOffset = position;
    std::uint64_t next = SaturatingAdd(input.Position(), entry.compressedSize);
    if ((entry.flags & kFlagDataDescriptor) != 0) {
      next = SaturatingAdd(next, kDataDescriptorSize);
    }
    directory.entries.Add(entry, HeaderPlace{position, false});
    position = next;
  }

  auto& end = directory.endCentral;
  end.entriesOnDisk = directory.entries.size();
  end.totalEntries = directory.entries.size();
  end.centralDirectoryOffset = position;

  std::map<std::uint64_t, std::size_t> byOffset;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    byOffset.emplace(directory.entries.LocalHeaderOffset(i), i);
  }
  input.Seek(position);
  // These only fill in entries already held; a second budget bounds the
  // reading.
  HeaderBudget centralBudget(cap);
  while (true) {
    const HeaderPlace place{input.Position(), true};
    auto central = ReadCentralHeader(input, centralBudget);
    if (!central) {
      break;
    }
    const auto found = byOffset.find(central->localHeaderOffset);
    if (found != byOffset.end()) {
      central->localHeaderOffset = directory.entries.LocalHeaderOffset(found->second);
      directory.entries.Replace(found->second, *central, place);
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
  if (tail.size() < zip::kEndRecordSize) {
    return std::nullopt;
  }
  std::optional<std::size_t> hit;
  for (std::size_t pos = tail.size() - zip::kEndRecordSize + 1; pos-- > 0;) {
    if (Signature(std::string_view(tail).substr(pos)) == kEndCentralSignature) {
      hit = pos;
      break;
    }
  }
  if (!hit) {
    return std::nullopt;
  }
  auto end = zip::DecodeEndRecord(std::string_view(tail).substr(*hit));
  if (!end) {
    return std::nullopt;
  }
  const std::uint64_t endOffset = tailStart + *hit;
  if (endOffset < zip::kZip64LocatorSize) {
    return end;
  }
  input.Seek(endOffset - zip::kZip64LocatorSize);
  const auto zip64Offset = zip::DecodeZip64Locator(input.ReadString(zip::kZip64LocatorSize));
  if (!zip64Offset) {
    return end;
  }
  input.Seek(*zip64Offset);
  const auto zip64 = zip::DecodeZip64EndRecord(input.ReadString(zip::kZip64EndRecordSize));
  if (zip64) {
    zip::ApplyZip64EndRecord(*end, *zip64);
  }
  return end;
}

ZipDirectory ReadZipDirectoryOnce(ArchiveInput& input, std::uint64_t cap) {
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
  if (auto entries = ReadCentralDirectory(input, *end, cap)) {
    directory.entries = std::move(*entries);
    return directory;
  }
  return SalvageFromLocalHeaders(input, *end, cap);
}

}  // namespace

void ReadNamesAt(ArchiveInput& input, const HeaderPlace& place, TZipHeaderInfo& entry) {
  input.Seek(place.at);
  std::optional<TZipHeaderInfo> read;
  if (place.central) {
    HeaderBudget any(UINT64_MAX);
    read = ReadCentralHeader(input, any);
  } else {
    TZipHeaderInfo local;
    const auto frame = zip::DecodeLocalHeader(input.ReadString(zip::kLocalHeaderSize), local);
    if (frame && frame->signature == kLocalHeaderSignature) {
      const std::string name = input.ReadString(frame->nameLength);
      const std::string extra = input.ReadString(frame->extraLength);
      if (name.size() == frame->nameLength && extra.size() == frame->extraLength) {
        zip::DecodeHeaderTail(local, name, extra, {});
        read = std::move(local);
      }
    }
  }
  // The archive changed under the reader since its directory was read.
  if (!read) {
    throw EBadZipFile();
  }
  entry.folderPart = std::move(read->folderPart);
  entry.fileName = std::move(read->fileName);
}

ZipDirectory ReadZipDirectory(ArchiveInput& input, std::uint64_t cap) {
  ZipDirectory directory = ReadZipDirectoryOnce(input, cap);
  directory.entries.SetNameReader([&input](const HeaderPlace& place, TZipHeaderInfo& entry) {
    ReadNamesAt(input, place, entry);
  });
  return directory;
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
