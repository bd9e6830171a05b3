// The writer, from files the input describes: names (any bytes a file name
// may hold, the same name in two folders, cases a code page folds), sizes
// and contents (the input's own bytes, random bytes, a run repeated at a
// chosen period) and a thread count. Aborts, a finding, when:
// - the archive written with one thread and with several differ in a byte,
//   or in what they leave out;
// - the archive does not read back, or an entry decodes to other bytes than
//   its file, or the entries are not the files that were not left out, in
//   their order.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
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
  return 0;
}
