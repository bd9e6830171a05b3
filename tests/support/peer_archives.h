// Archives and containers made by other programs, as the reference the
// tests hold ours to: ZIP archives written by Python's zipfile, sealed into
// containers by `openssl enc`.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PeerZipEntry {
  std::string name;  // UTF-8; need not be a possible file name
  std::string bytes;
  int method = 8;      // 0 stored, 8 Deflate, 12 bzip2, as zipfile knows them
  std::string time{};  // "year,month,day,hour,minute,second"; empty: now
};

struct PeerZipOptions {
  // One byte in the middle of the last entry's data flipped; its directory
  // record stays whole.
  bool damageLast = false;
  // After `entries`, this many more: f00000.txt... holding "new <i>\n".
  int many = 0;
};

// Writes `entries` with Python's zipfile into `zipPath`, in order. A run
// that fails is a test failure.
void WritePythonZip(const std::string& zipPath, const std::vector<PeerZipEntry>& entries,
                    const PeerZipOptions& options = {});

// Seals the file `plain` into `container` with `openssl enc`: AES-256-CBC
// under the SHA-256 of the password's bytes and the containers' fixed
// vector. A run that fails is a test failure.
void SealWithOpenssl(const std::string& plain, const std::string& container,
                     const std::string& passwordBytes = "pw");

}  // namespace testing_support
