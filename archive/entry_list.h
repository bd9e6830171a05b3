// The entries of a directory as the reader holds them: a 4-byte index item
// per entry and one byte string for everything else, so that an archive of a
// million entries costs a few tens of bytes for each, not a record of
// strings. An entry whose fields (all but its names and offset) are those of
// an entry before it refers to them instead of repeating them.
// An entry comes back as a TZipHeaderInfo made on each access. Names longer
// than any folder takes (kHeldNameBytes) are not held at all but read again
// from the archive when asked for, so a directory of long names costs no
// more than one of short ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_records.h"

namespace archive {

// Where an entry's header is in the archive, to read its names again.
struct HeaderPlace {
  std::uint64_t at = 0;  // offset of the header's signature
  bool central = true;   // a central header, else a local one
};

// Names (folder part and file name, decoded) up to this many bytes are held.
inline constexpr std::size_t kHeldNameBytes = 1024;

class EntryList {
 public:
  // Fills in the folder part and file name of `entry` from its header at
  // `place`; raises when it cannot.
  using NameReader = std::function<void(const HeaderPlace& place, TZipHeaderInfo& entry)>;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TZipHeaderInfo;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TZipHeaderInfo;

    Iterator(const EntryList* list, std::size_t index) : list_(list), index_(index) {}
    TZipHeaderInfo operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const EntryList* list_;
    std::size_t index_;
  };

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // Entry i as it was added, but for its comment, which is not kept.
  TZipHeaderInfo operator[](std::size_t i) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, index_.size()}; }

  // Room for `count` entries, so a list whose size is known grows once.
  void Reserve(std::size_t count) { index_.reserve(count); }
  // `place` is where the entry's header is, for a long name.
  void Add(const TZipHeaderInfo& entry, const HeaderPlace& place);
  // Entry i from now on holds `entry`.
  void Replace(std::size_t i, const TZipHeaderInfo& entry, const HeaderPlace& place);
  // How long names are read again; it must read the archive the entries
  // came from for as long as the list is used.
  void SetNameReader(NameReader reader) { nameReader_ = std::move(reader); }
  std::uint64_t LocalHeaderOffset(std::size_t i) const;

  // Orders the entries by disk and local header offset; true when two of
  // them share one local header (their order is then not kept).
  bool SortByLocalHeader();

 private:
  std::uint32_t Append(const TZipHeaderInfo& entry, const HeaderPlace& place);
  // The disk and local header offset of the record at `recordAt`.
  std::pair<std::uint32_t, std::uint64_t> SortKey(std::uint32_t recordAt) const;

  // Each entry's record: chunk number and place in it (see Append).
  std::vector<std::uint32_t> index_;
  // Each entry's local header offset and disk, then either its fields as
  // variable-length numbers and its names, or a reference back to the last
  // record in its chunk that has them. Kept in chunks of at most 1 MiB, so
  // that growing the records never takes twice their room for a moment.
  std::vector<std::string> chunks_;
  std::string fields_;  // the fields of the record being made
  std::string names_;   // and its names (or where they are)
  std::string record_;  // the record being made
  // The last record of the current chunk that holds its own fields, and
  // what it holds.
  std::size_t lastFullAt_ = 0;
  std::string lastFields_;
  std::string lastNames_;
  bool haveFull_ = false;
  NameReader nameReader_;
};

}  // namespace archive
