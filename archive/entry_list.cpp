// Entries held as packed records.
#include "archive/entry_list.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "archive/archive_error.h"

namespace archive {

namespace {

// A chunk's capacity, and the bits of a place in it. A record (a name of at
// most 65,535 bytes, decoded to UTF-8, and its numbers) always fits in one.
constexpr unsigned kPlaceBits = 20;
constexpr std::size_t kChunkSize = std::size_t{1} << kPlaceBits;
// 4 GiB of records at most: the directory's cap keeps them far below that.
constexpr std::size_t kMostChunks = std::size_t{1} << (32 - kPlaceBits);

void PutNumber(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// Reads what PutNumber wrote, at `at`, which it moves past the number.
std::uint64_t GetNumber(const std::string& in, std::size_t& at) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    value |= std::uint64_t{byte & 0x7FU} << shift;
    if ((byte & 0x80) == 0) {
      return value;
    }
  }
}

}  // namespace

std::uint32_t EntryList::Append(const TZipHeaderInfo& entry, const HeaderPlace& place) {
  std::string& records = record_;
  records.clear();
  PutNumber(records, entry.versionMadeBy);
  PutNumber(records, entry.versionNeeded);
  PutNumber(records, entry.flags);
  PutNumber(records, entry.method);
  PutNumber(records, entry.dosDateTime);
  PutNumber(records, entry.crc32);
  PutNumber(records, entry.compressedSize);
  PutNumber(records, entry.uncompressedSize);
  PutNumber(records, entry.internalAttributes);
  PutNumber(records, entry.externalAttributes);
  PutNumber(records, entry.encrypted ? 1 : 0);
  const bool held = entry.folderPart.size() + entry.fileName.size() <= kHeldNameBytes;
  PutNumber(records, held ? 1 : 0);
  if (held) {
    PutNumber(records, entry.folderPart.size());
    PutNumber(records, entry.fileName.size());
    records += entry.folderPart;
    records += entry.fileName;
  } else {
    PutNumber(records, place.at);
    PutNumber(records, place.central ? 1 : 0);
  }
  if (!chunks_.empty()) {
    const std::string& last = chunks_.back();
    if (std::string_view(last).substr(lastRecordAt_ & (kChunkSize - 1)) == records) {
      return lastRecordAt_;
    }
  }
  if (chunks_.empty() || chunks_.back().size() + records.size() > kChunkSize) {
    if (chunks_.size() == kMostChunks) {
      throw EBadZipFile();
    }
    chunks_.emplace_back();
  }
  std::string& chunk = chunks_.back();
  lastRecordAt_ = static_cast<std::uint32_t>(((chunks_.size() - 1) << kPlaceBits) | chunk.size());
  chunk += records;
  return lastRecordAt_;
}

void EntryList::Add(const TZipHeaderInfo& entry, const HeaderPlace& place) {
  const std::uint32_t at = Append(entry, place);
  index_.push_back({entry.localHeaderOffset, entry.diskNumberStart, at});
}

void EntryList::Replace(std::size_t i, const TZipHeaderInfo& entry, const HeaderPlace& place) {
  index_[i] = {entry.localHeaderOffset, entry.diskNumberStart, Append(entry, place)};
}

TZipHeaderInfo EntryList::operator[](std::size_t i) const {
  const Indexed& indexed = index_[i];
  TZipHeaderInfo entry;
  entry.localHeaderOffset = indexed.localHeaderOffset;
  entry.diskNumberStart = indexed.diskNumberStart;
  const std::string& records = chunks_[indexed.recordAt >> kPlaceBits];
  std::size_t at = indexed.recordAt & (kChunkSize - 1);
  entry.versionMadeBy = static_cast<std::uint16_t>(GetNumber(records, at));
  entry.versionNeeded = static_cast<std::uint16_t>(GetNumber(records, at));
  entry.flags = static_cast<std::uint16_t>(GetNumber(records, at));
  entry.method = static_cast<std::uint16_t>(GetNumber(records, at));
  entry.dosDateTime = static_cast<std::uint32_t>(GetNumber(records, at));
  entry.crc32 = static_cast<std::uint32_t>(GetNumber(records, at));
  entry.compressedSize = GetNumber(records, at);
  entry.uncompressedSize = GetNumber(records, at);
  entry.internalAttributes = static_cast<std::uint16_t>(GetNumber(records, at));
  entry.externalAttributes = static_cast<std::uint32_t>(GetNumber(records, at));
  entry.encrypted = GetNumber(records, at) != 0;
  if (GetNumber(records, at) == 0) {
    HeaderPlace place;
    place.at = GetNumber(records, at);
    place.central = GetNumber(records, at) != 0;
    if (!nameReader_) {
      throw EBadZipFile();
    }
    nameReader_(place, entry);
    return entry;
  }
  const std::size_t folderSize = GetNumber(records, at);
  const std::size_t fileSize = GetNumber(records, at);
  entry.folderPart.assign(records, at, folderSize);
  entry.fileName.assign(records, at + folderSize, fileSize);
  return entry;
}

bool EntryList::SortByLocalHeader() {
  const auto key = [](const Indexed& e) {
    return std::tie(e.diskNumberStart, e.localHeaderOffset);
  };
  // Not stable, so no second buffer the size of the index: entries that
  // share a local header make the list one that is not used.
  std::sort(index_.begin(), index_.end(),
            [&key](const Indexed& a, const Indexed& b) { return key(a) < key(b); });
  return std::adjacent_find(index_.begin(), index_.end(),
                            [&key](const Indexed& a, const Indexed& b) {
                              return key(a) == key(b);
                            }) != index_.end();
}

}  // namespace archive
