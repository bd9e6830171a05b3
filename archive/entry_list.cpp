// Entries held as packed records.
#include "archive/entry_list.h"

#include <algorithm>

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

// What follows a record's offset and disk: its own fields and names, or a
// reference back to the record in its chunk that holds them.
enum Holds : std::uint8_t { kOwnFields = 0, kOwnNames = 1, kNothingOwn = 2 };

}  // namespace

std::uint32_t EntryList::Append(const TZipHeaderInfo& entry, const HeaderPlace& place) {
  fields_.clear();
  PutNumber(fields_, entry.versionMadeBy);
  PutNumber(fields_, entry.versionNeeded);
  PutNumber(fields_, entry.flags);
  PutNumber(fields_, entry.method);
  PutNumber(fields_, entry.dosDateTime);
  PutNumber(fields_, entry.crc32);
  PutNumber(fields_, entry.compressedSize);
  PutNumber(fields_, entry.uncompressedSize);
  PutNumber(fields_, entry.internalAttributes);
  PutNumber(fields_, entry.externalAttributes);
  PutNumber(fields_, entry.encrypted ? 1 : 0);
  names_.clear();
  const bool held = entry.folderPart.size() + entry.fileName.size() <= kHeldNameBytes;
  PutNumber(names_, held ? 1 : 0);
  if (held) {
    PutNumber(names_, entry.folderPart.size());
    PutNumber(names_, entry.fileName.size());
    names_ += entry.folderPart;
    names_ += entry.fileName;
  } else {
    PutNumber(names_, place.at);
    PutNumber(names_, place.central ? 1 : 0);
  }
  std::string& record = record_;
  record.clear();
  PutNumber(record, entry.localHeaderOffset);
  PutNumber(record, entry.diskNumberStart);
  const std::size_t head = record.size();
  // The record as a reference, when the chunk has the fields already and
  // the record fits in it.
  if (haveFull_ && !chunks_.empty()) {
    const std::size_t at = chunks_.back().size();
    const bool sameNames = names_ == lastNames_;
    if (fields_ == lastFields_) {
      PutNumber(record, sameNames ? kNothingOwn : kOwnNames);
      PutNumber(record, at - lastFullAt_);
      if (!sameNames) {
        record += names_;
      }
      if (at + record.size() <= kChunkSize) {
        chunks_.back() += record;
        return static_cast<std::uint32_t>(((chunks_.size() - 1) << kPlaceBits) | at);
      }
    }
    record.resize(head);
  }
  PutNumber(record, kOwnFields);
  record += fields_;
  record += names_;
  if (chunks_.empty() || chunks_.back().size() + record.size() > kChunkSize) {
    if (chunks_.size() == kMostChunks) {
      throw EBadZipFile();
    }
    chunks_.emplace_back();
  }
  std::string& chunk = chunks_.back();
  lastFullAt_ = chunk.size();
  lastFields_ = fields_;
  lastNames_ = names_;
  haveFull_ = true;
  chunk += record;
  return static_cast<std::uint32_t>(((chunks_.size() - 1) << kPlaceBits) | lastFullAt_);
}

void EntryList::Add(const TZipHeaderInfo& entry, const HeaderPlace& place) {
  index_.push_back(Append(entry, place));
}

void EntryList::Replace(std::size_t i, const TZipHeaderInfo& entry, const HeaderPlace& place) {
  index_[i] = Append(entry, place);
}

std::pair<std::uint32_t, std::uint64_t> EntryList::SortKey(std::uint32_t recordAt) const {
  const std::string& records = chunks_[recordAt >> kPlaceBits];
  std::size_t at = recordAt & (kChunkSize - 1);
  const std::uint64_t offset = GetNumber(records, at);
  return {static_cast<std::uint32_t>(GetNumber(records, at)), offset};
}

std::uint64_t EntryList::LocalHeaderOffset(std::size_t i) const {
  return SortKey(index_[i]).second;
}

TZipHeaderInfo EntryList::operator[](std::size_t i) const {
  TZipHeaderInfo entry;
  const std::string& records = chunks_[index_[i] >> kPlaceBits];
  const std::size_t start = index_[i] & (kChunkSize - 1);
  std::size_t at = start;
  entry.localHeaderOffset = GetNumber(records, at);
  entry.diskNumberStart = static_cast<std::uint32_t>(GetNumber(records, at));
  const std::uint64_t holds = GetNumber(records, at);
  std::size_t fieldsAt = at;
  if (holds != kOwnFields) {
    fieldsAt = start - GetNumber(records, at);
    GetNumber(records, fieldsAt);  // the full record's own offset, disk and kind
    GetNumber(records, fieldsAt);
    GetNumber(records, fieldsAt);
  }
  entry.versionMadeBy = static_cast<std::uint16_t>(GetNumber(records, fieldsAt));
  entry.versionNeeded = static_cast<std::uint16_t>(GetNumber(records, fieldsAt));
  entry.flags = static_cast<std::uint16_t>(GetNumber(records, fieldsAt));
  entry.method = static_cast<std::uint16_t>(GetNumber(records, fieldsAt));
  entry.dosDateTime = static_cast<std::uint32_t>(GetNumber(records, fieldsAt));
  entry.crc32 = static_cast<std::uint32_t>(GetNumber(records, fieldsAt));
  entry.compressedSize = GetNumber(records, fieldsAt);
  entry.uncompressedSize = GetNumber(records, fieldsAt);
  entry.internalAttributes = static_cast<std::uint16_t>(GetNumber(records, fieldsAt));
  entry.externalAttributes = static_cast<std::uint32_t>(GetNumber(records, fieldsAt));
  entry.encrypted = GetNumber(records, fieldsAt) != 0;
  if (holds != kOwnNames) {
    at = fieldsAt;  // the names follow the fields, in this record or that one
  }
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
  // Not stable, so no second buffer the size of the index: entries that
  // share a local header make the list one that is not used.
  std::sort(index_.begin(), index_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return SortKey(a) < SortKey(b); });
  return std::adjacent_find(index_.begin(), index_.end(), [this](std::uint32_t a, std::uint32_t b) {
           return SortKey(a) == SortKey(b);
         }) != index_.end();
}

}  // namespace archive
