// Containers whose entries carry any name at all, including names no file
// on the system running the test could have: a ZIP archive of stored
// entries built from the archive's own record encoder, sealed with the
// cipher component.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/zip_format.h"
#include "archive/zip_records.h"
#include "crypto/cipher_component.h"
#include "crypto/file_copy.h"
#include "test_support.h"

namespace stored_container {

struct Entry {
  std::string name;  // UTF-8, stored as it is
  std::string bytes;
};

// 2024-05-17 12:30:00 in DOS form.
inline constexpr std::uint32_t kEntryTime =
    ((2024U - 1980U) << 25U) | (5U << 21U) | (17U << 16U) | (12U << 11U) | (30U << 5U);

// The bytes of a ZIP archive holding `entries` in order, stored, with UTF-8
// names.
inline std::string StoredZip(const std::vector<Entry>& entries) {
  std::string zip;
  std::string directory;
  for (const Entry& item : entries) {
    archive::TZipHeaderInfo entry;
    entry.versionMadeBy = 20;
    entry.flags = archive::kFlagUtf8Name;
    entry.method = 0;
    entry.dosDateTime = kEntryTime;
    entry.crc32 = archive::Crc32(0, reinterpret_cast<const unsigned char*>(item.bytes.data()),
                                 item.bytes.size());
    entry.compressedSize = item.bytes.size();
    entry.uncompressedSize = item.bytes.size();
    entry.localHeaderOffset = zip.size();
    zip += archive::zip::EncodeLocalHeader(entry, item.name, false);
    zip += item.bytes;
    directory += archive::zip::EncodeCentralHeader(entry, item.name);
  }
  archive::TEndCentral end;
  end.entriesOnDisk = entries.size();
  end.totalEntries = entries.size();
  end.centralDirectorySize = directory.size();
  end.centralDirectoryOffset = zip.size();
  return zip + directory + archive::zip::EncodeEndRecords(end);
}

// Seals the archive of `entries` into `container` under `password`, by way
// of `container` + ".zip".
inline void Seal(const std::vector<Entry>& entries, const std::string& container,
                 const std::string& password = "pw") {
  const std::string zip = container + ".zip";
  testing_support::WriteFile(zip, StoredZip(entries));
  auto crypt = crypto::CipherComponent::Create();
  crypt->SetContainerPassword(password);
  ASSERT_NO_THROW(crypto::EncryptFileToFile(*crypt, zip, container));
}

}  // namespace stored_container
