// Feeds the same raw Deflate data to both inflaters of the reader (ISA-L's
// and zlib's), in pieces of a size the input chooses, and stops with an
// abort when both accept the stream and give different output. Streams that
// one accepts and the other refuses are no fault of either (the entry's size
// and CRC-32 catch them); with LOMRE_FUZZ_DIVERGENT set to a folder they are
// written there, for the tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/raw_inflate.h"

namespace {

// Output beyond this is not compared: a small stream can expand a thousand
// fold, and the cap keeps each run short.
constexpr std::size_t kMaxOutput = std::size_t{1} << 20;
constexpr std::size_t kOutputStep = 4096;

enum class Outcome { Accepted, Refused, Incomplete, Capped };

struct Run {
  Outcome outcome = Outcome::Incomplete;
  std::vector<unsigned char> output;
};

Run Inflate(archive::Inflater kind, const std::uint8_t* data, std::size_t size, std::size_t piece) {
  Run run;
  std::unique_ptr<archive::IRawInflater> inflater = archive::MakeInflater(kind);
  std::size_t offset = 0;
  std::vector<unsigned char> out(kOutputStep);
  try {
    while (true) {
      if (inflater->InputLeft() == 0 && offset < size) {
        const std::size_t n = std::min(piece, size - offset);
        inflater->SetInput(data + offset, n);
        offset += n;
      }
      const std::size_t before = inflater->InputLeft();
      const auto step = inflater->Inflate(out.data(), out.size());
      run.output.insert(run.output.end(), out.begin(), out.begin() + step.produced);
      if (step.streamEnd) {
        run.outcome = Outcome::Accepted;
        return run;
      }
      if (run.output.size() >= kMaxOutput) {
        run.output.resize(kMaxOutput);
        run.outcome = Outcome::Capped;
        return run;
      }
      const bool noInput = inflater->InputLeft() == 0 && offset == size;
      if ((step.produced < out.size() && noInput) ||
          (step.produced == 0 && inflater->InputLeft() == before)) {
        run.outcome = Outcome::Incomplete;
        return run;
      }
    }
  } catch (const archive::EArchiveError&) {
    run.outcome = Outcome::Refused;
  }
  return run;
}

void KeepDivergent(const std::uint8_t* data, std::size_t size) {
  const char* folder = std::getenv("LOMRE_FUZZ_DIVERGENT");
  if (folder == nullptr) {
    return;
  }
  static int count = 0;
  std::ofstream(std::string(folder) + "/divergent-" + std::to_string(count++) + ".deflate",
                std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses how the stream is cut into pieces (1 to 256
  // bytes), so that both inflaters are also driven across piece borders.
  const std::size_t piece = std::size_t{data[0]} + 1;
  ++data;
  --size;
  const Run isal = Inflate(archive::Inflater::Isal, data, size, piece);
  const Run zlib = Inflate(archive::Inflater::Zlib, data, size, piece);
  const bool bothAccept = isal.outcome == Outcome::Accepted && zlib.outcome == Outcome::Accepted;
  const bool bothCapped = isal.outcome == Outcome::Capped && zlib.outcome == Outcome::Capped;
  if ((bothAccept || bothCapped) && isal.output != zlib.output) {
    std::fprintf(stderr, "inflaters differ: ISA-L %zu bytes, zlib %zu bytes\n", isal.output.size(),
                 zlib.output.size());
    std::abort();
  }
  if ((isal.outcome == Outcome::Accepted) != (zlib.outcome == Outcome::Accepted)) {
    KeepDivergent(data, size);
  }
  return 0;
}
