// Entries held as packed records.
#include "archive/entry_list.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "archive/archive_error.h"

namespace archive {

namespace {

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

std::uint32_t EntryList::Append(const TZipHeaderInfo& entry) {
  const std::size_t start = records_.size();
  PutNumber(records_, entry.versionMadeBy);
  PutNumber(records_, entry.versionNeeded);
  PutNumber(records_, entry.flags);
  PutNumber(records_, entry.method);
  PutNumber(records_, entry.dosDateTime);
  PutNumber(records_, entry.crc32);
  PutNumber(records_, entry.compressedSize);
  PutNumber(records_, entry.uncompressedSize);
  PutNumber(records_, entry.internalAttributes);
  PutNumber(records_, entry.externalAttributes);
  PutNumber(records_, entry.encrypted ? 1 : 0);
  PutNumber(records_, entry.folderPart.size());
  PutNumber(records_, entry.fileName.size());
  records_ += entry.folderPart;
  records_ += entry.fileName;
  const std::string_view added = std::string_view(records_).substr(start);
  if (start > 0 &&
      std::string_view(records_).substr(lastRecordAt_, start - lastRecordAt_) == added) {
    records_.resize(start);
    return lastRecordAt_;
  }
  // The directory's cap keeps the records far below this.
  if (start > UINT32_MAX) {
    throw EBadZipFile();
  }
  lastRecordAt_ = static_cast<std::uint32_t>(start);
  return lastRecordAt_;
}

void EntryList::Add(const TZipHeaderInfo& entry) {
  const std::uint32_t at = Append(entry);
  index_.push_back({entry.localHeaderOffset, entry.diskNumberStart, at});
}

void EntryList::Replace(std::size_t i, const TZipHeaderInfo& entry) {
  index_[i] = {entry.localHeaderOffset, entry.diskNumberStart, Append(entry)};
}

TZipHeaderInfo EntryList::operator[](std::size_t i) const {
  const Indexed& indexed = index_[i];
  TZipHeaderInfo entry;
  entry.localHeaderOffset = indexed.localHeaderOffset;
  entry.diskNumberStart = indexed.diskNumberStart;
  std::size_t at = indexed.recordAt;
  entry.versionMadeBy = static_cast<std::uint16_t>(GetNumber(records_, at));
  entry.versionNeeded = static_cast<std::uint16_t>(GetNumber(records_, at));
  entry.flags = static_cast<std::uint16_t>(GetNumber(records_, at));
  entry.method = static_cast<std::uint16_t>(GetNumber(records_, at));
  entry.dosDateTime = static_cast<std::uint32_t>(GetNumber(records_, at));
  entry.crc32 = static_cast<std::uint32_t>(GetNumber(records_, at));
  entry.compressedSize = GetNumber(records_, at);
  entry.uncompressedSize = GetNumber(records_, at);
  entry.internalAttributes = static_cast<std::uint16_t>(GetNumber(records_, at));
  entry.externalAttributes = static_cast<std::uint32_t>(GetNumber(records_, at));
  entry.encrypted = GetNumber(records_, at) != 0;
  const std::size_t folderSize = GetNumber(records_, at);
  const std::size_t fileSize = GetNumber(records_, at);
  entry.folderPart.assign(records_, at, folderSize);
  entry.fileName.assign(records_, at + folderSize, fileSize);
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
