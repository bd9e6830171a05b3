// The writer, from files the input describes: names (any bytes a file name
// may hold, the same name in two folders, cases a code page folds), sizes
// and contents (the input's own bytes, random bytes, a run repeated at a
// chosen period) and a thread count. Aborts, a finding, when:
// - the archive written with one thread and with several differ in a byte,
//   or in what they leave out;
// - the archive does not read back, or an entry decodes to other bytes than
//   its file, or the entries are not the files that were not left out, in
//   their order;
// - for files of more than 64 KiB in all, the archive is more than 1 %
//   larger than `zip -6` would make it.
// Running the real zip for every input would cost more than the rest of
// the target, so the stand-in for `zip -6` is zlib at level 6 on each file
// as one raw Deflate stream, with this archive's own headers (zip's, with
// their extra fields, are larger, so the stand-in is the stricter of the
// two). Where zip would store a file that does not shrink, the stand-in
// takes Deflate's stored blocks (5 bytes each 64 KiB, zlib's 2 bytes for an
// empty file): every entry of this archive is Deflate, so that is the least
// the format lets any writer spend there. With LOMRE_FUZZ_REAL_ZIP set, the
// target also runs `zip -6` on the files of every input and prints both
// sizes (scripts/fuzz-zip-stand-in.sh runs it over the seeds); compressed
// data of the stand-in and of zip more than 1 % apart (beyond 5 bytes for
// each file), for files of more than 64 KiB in all, are a finding of their
// own.

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/entry_decoder.h"
#include "fuzz/folder_checks.h"
#include "fuzz/input_bytes.h"
#include "fuzz/scratch_folder.h"
#include "interfaces/archive_sink.h"
#include "platform/file_handle.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "writer_round_trip_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

// Takes the archive in memory.
class MemorySink final : public interfaces::IArchiveSink {
 public:
  void Write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
  std::string bytes;
};

// A file name the input chooses: no "/", NUL, or pattern character, not
// "." or "..", never empty.
std::string NameFrom(fuzzing::InputBytes& in) {
  std::string name = in.Text(1 + in.Byte() % 24);
  for (char& c : name) {
    if (c == '/' || c == '\0' || c == '*' || c == '?') {
      c = '_';
    }
  }
  if (name.empty() || name == "." || name == "..") {
    name = "f";
  }
  return name;
}

// Contents the input chooses: its own bytes, random bytes, or a run of its
// bytes repeated at a period, up to 320 KiB, so that blocks, stored runs
// and the spool's bounds are crossed.
std::string ContentsFrom(fuzzing::InputBytes& in) {
  const std::uint8_t kind = in.Byte() % 3;
  const std::size_t size = (std::size_t{in.Byte()} << 8 | in.Byte()) * 5;
  std::string out;
  if (kind == 0) {
    out = in.Text(size % 4096);
  } else if (kind == 1) {
    std::mt19937 random(in.Byte());
    out.resize(size);
    for (char& c : out) {
      c = static_cast<char>(random());
    }
  } else {
    const std::string run = in.Text(1 + in.Byte() % 64);
    if (run.empty()) {
      return out;
    }
    while (out.size() < size) {
      out += run;
    }
    out.resize(size);
  }
  return out;
}

std::string Pack(const std::vector<std::string>& paths, const std::string& spool, unsigned threads,
                 std::vector<std::string>& skipped) {
  MemorySink sink;
  archive::PackSettings settings;
  settings.threads = threads;
  try {
    const archive::PackResult result = archive::TArchiveWriter(sink, spool, settings).Pack(paths);
    for (const auto& left : result.skipped) {
      skipped.push_back(left.path);
    }
  } catch (const std::exception& failure) {
    Finding("the writer failed:", failure.what());
  }
  return sink.bytes;
}

// The length of the raw Deflate stream zlib makes of `bytes` at level 6
// with zip's settings (32 KiB window, memory level 8), or of `bytes` in
// Deflate's stored blocks when that is shorter.
std::uint64_t ZlibLevelSixSize(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    Finding("zlib cannot be set up");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const std::uint64_t written = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    Finding("zlib did not finish its stream");
  }
  const std::uint64_t blocks = std::max<std::uint64_t>(1, (bytes.size() + 65534) / 65535);
  return std::min<std::uint64_t>(written, bytes.size() + 5 * blocks);
}

// What `zip -6 -X` makes of the files: the archive's size, and what its
// compressed data come to; nothing when zip is not there or fails.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RealZipSizes(
    const fuzzing::ScratchFolder& scratch, const std::vector<std::string>& paths) {
  const std::string zip = scratch / "real.zip";
  fs::remove(zip);
  std::string command = "zip -q -6 -X -j '" + zip + "'";
  for (const auto& path : paths) {
    if (path.find('\'') != std::string::npos) {
      return std::nullopt;
    }
    command += " '" + path + "'";
  }
  if (std::system((command + " 2>/dev/null").c_str()) != 0) {
    return std::nullopt;
  }
  const std::string bytes = fuzzing::ReadWhole(zip);
  fuzzing::MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  try {
    reader.ReadDirectory();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::uint64_t data = 0;
  for (const auto& entry : reader.Entries()) {
    data += entry.compressedSize;
  }
  return std::make_pair(std::uint64_t{bytes.size()}, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-writer-");
  fuzzing::InputBytes in(data, size);
  const unsigned threads = 2 + in.Byte() % 3;
  const std::string files = scratch / "files";
  fs::remove_all(files);
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (int i = 0; i < 8 && !in.Done(); ++i) {
    // Each file in a folder of its own, so names may repeat.
    const std::string folder = files + "/" + std::to_string(i);
    fs::create_directories(folder);
    const std::string path = folder + "/" + NameFrom(in);
    contents.push_back(ContentsFrom(in));
    std::ofstream(path, std::ios::binary)
        .write(contents.back().data(), static_cast<std::streamsize>(contents.back().size()));
    paths.push_back(path);
  }

  std::vector<std::string> skippedAlone;
  std::vector<std::string> skippedShared;
  const std::string alone = Pack(paths, scratch.Path(), 1, skippedAlone);
  const std::string shared = Pack(paths, scratch.Path(), threads, skippedShared);
  if (alone != shared || skippedAlone != skippedShared) {
    Finding("one thread and several wrote other archives", std::to_string(threads));
  }

  fuzzing::MemorySource source(reinterpret_cast<const std::uint8_t*>(alone.data()), alone.size());
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  try {
    reader.ReadDirectory();
  } catch (const std::exception& failure) {
    Finding("the archive written does not read back:", failure.what());
  }
  const std::set<std::string> left(skippedAlone.begin(), skippedAlone.end());
  std::vector<const std::string*> packed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (left.count(paths[i]) == 0) {
      packed.push_back(&contents[i]);
    }
  }
  const auto& entries = reader.Entries();
  if (entries.size() != packed.size()) {
    Finding("the archive holds another number of entries than files packed");
  }
  archive::ArchiveInput input(source);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string bytes;
    const auto sink = [&bytes](const unsigned char* out, std::size_t count) {
      bytes.append(reinterpret_cast<const char*>(out), count);
    };
    if (archive::DecodeEntry(input, entries[i], sink, {}) != archive::DecodeResult::Passed ||
        bytes != *packed[i]) {
      Finding("an entry does not decode to its file:", entries[i].fileName);
    }
  }

  // The size, against zlib's level 6 standing in for `zip -6` (see the top).
  const std::uint64_t total = std::accumulate(
      packed.begin(), packed.end(), std::uint64_t{0},
      [](std::uint64_t sum, const std::string* file) { return sum + file->size(); });
  const bool measured = total > 64 * 1024;
  const bool realZip = std::getenv("LOMRE_FUZZ_REAL_ZIP") != nullptr;
  if (!measured && !realZip) {
    return 0;
  }
  std::uint64_t ours = 0;
  std::uint64_t standIn = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ours += entries[i].compressedSize;
    standIn += ZlibLevelSixSize(*packed[i]);
  }
  // The same headers on both sides: only the compressed data differ.
  const std::uint64_t headers = alone.size() - ours;
  if (realZip) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (left.count(paths[i]) == 0) {
        kept.push_back(paths[i]);
      }
    }
    if (const auto real = RealZipSizes(scratch, kept)) {
      std::fprintf(stderr,
                   "zip-stand-in: files %llu ours %zu stand-in %llu zip-6 %llu (data %llu)\n",
                   static_cast<unsigned long long>(total), alone.size(),
                   static_cast<unsigned long long>(standIn + headers),
                   static_cast<unsigned long long>(real->first),
                   static_cast<unsigned long long>(real->second));
      // Apart from the stored blocks' 5 bytes where zip stores a file.
      const std::uint64_t slack = 500 * std::uint64_t{entries.size()};  // in hundredths
      if (measured && (standIn * 100 > real->second * 101 + slack ||
                       real->second * 100 > standIn * 101 + slack)) {
        Finding("zlib's level 6 and zip -6 differ by more than 1 %");
      }
    }
  }
  if (measured && (alone.size() * 100 > (standIn + headers) * 101)) {
    Finding("the archive is more than 1 % larger than zip -6 makes it:",
            std::to_string(alone.size()) + " against " + std::to_string(standIn + headers));
  }
  return 0;
}
