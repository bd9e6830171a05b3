// Throughput of the archive layer next to plain zlib on the same data, in
// one run: packing into a file (TArchiveWriter::Pack through a FileSink)
// against raw Deflate at level 6, and testing and extracting through the
// engine both programs open with (TArchiveReader::TestAll and
// ExtractAllOrNothing, the target file already there, as when a container
// is opened again) against raw inflation of the same Deflate data. Also
// shows that peak memory does not grow with the size of the file packed.
//
//   archive_bench [MiB]     size of the generated source (default 256)
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/file_sink.h"
#include "archive/zip_format.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = std::size_t{256} * 1024;
constexpr int kRuns = 3;

// Keeps the CRC-32 work of the baselines from being optimised away.
uLong crcSink = 0;

// Document-like data: words and numbers (compresses about 3:1) with a run
// of random bytes every few MiB, written in blocks so memory stays small.
void MakeSource(const std::string& path, std::uint64_t size) {
  static const char* const kWords[] = {
      "arkiv", "fil",    "kryptert", "nøkkel", "passord", "mappe",  "dokument", "the",    "and",
      "of",    "report", "total",    "2024",   "invoice", "amount", "Oslo",     "Bergen", "data"};
  std::mt19937 gen(42);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  std::uint64_t written = 0;
  std::uint64_t blockNo = 0;
  while (written < size) {
    block.clear();
    if (blockNo++ % 16 == 15) {
      for (std::size_t i = 0; i < kBlock; ++i) block.push_back(static_cast<char>(gen() & 0xFF));
    } else {
      while (block.size() < kBlock) {
        block += kWords[gen() % (sizeof kWords / sizeof kWords[0])];
        block += (gen() % 12 == 0) ? ",\n" : " ";
        if (gen() % 7 == 0) block += std::to_string(gen() % 100000) + " ";
      }
      block.resize(kBlock);
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - written));
    out.write(block.data(), static_cast<std::streamsize>(n));
    written += n;
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Best of a few runs of each, taken in turns so that a busy machine slows
// both alike.
std::vector<double> BestTimes(const std::vector<std::function<void()>>& works) {
  std::vector<double> best(works.size(), 1e30);
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t i = 0; i < works.size(); ++i) {
      best[i] = std::min(best[i], Time(works[i]));
    }
  }
  return best;
}

// Raw Deflate at level 6 of the file, read in the same blocks, output
// discarded: what zlib itself costs.
void RawDeflate(const std::string& path, bool withCrc) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::vector<unsigned char> in(kBlock);
  std::vector<unsigned char> out(std::size_t{64} * 1024);
  std::ifstream file(path, std::ios::binary);
  for (;;) {
    file.read(reinterpret_cast<char*>(in.data()), static_cast<std::streamsize>(in.size()));
    const auto n = static_cast<uInt>(file.gcount());
    if (withCrc) crcSink = crc32(crcSink, in.data(), n);
    const int flush = n < in.size() ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = in.data();
    z.avail_in = n;
    int result = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = deflate(&z, flush);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
}

// Raw inflation of the first entry's Deflate data straight from the
// archive; the output is discarded, or written to `writeTo` when given, which
// is the least any extraction has to do.
void RawInflate(const std::string& zip, bool withCrc, const std::string& writeTo = {}) {
  std::ofstream target;
  if (!writeTo.empty()) {
    target.open(writeTo, std::ios::binary | std::ios::trunc);
  }
  std::ifstream file(zip, std::ios::binary);
  std::string header(archive::zip::kLocalHeaderSize, '\0');
  file.read(header.data(), static_cast<std::streamsize>(header.size()));
  archive::TZipHeaderInfo local;
  const auto frame = *archive::zip::DecodeLocalHeader(header, local);
  file.seekg(static_cast<std::streamoff>(frame.VariableSize()), std::ios::cur);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  std::vector<unsigned char> in(std::size_t{32} * 1024);
  std::vector<unsigned char> out(kBlock);
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    file.read(reinterpret_cast<char*>(in.data()), static_cast<std::streamsize>(in.size()));
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(file.gcount());
    if (z.avail_in == 0) break;
    while (z.avail_in > 0 && result != Z_STREAM_END) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = inflate(&z, Z_NO_FLUSH);
      if (result < 0 && result != Z_BUF_ERROR) std::abort();
      const auto produced = static_cast<uInt>(out.size() - z.avail_out);
      if (withCrc) {
        crcSink = crc32(crcSink, out.data(), produced);
      }
      if (target.is_open()) {
        target.write(reinterpret_cast<const char*>(out.data()), produced);
      }
    }
  }
  inflateEnd(&z);
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Pack(const std::string& zip, const std::string& source) {
  fs::remove(zip);
  archive::FileSink sink(zip);
  if (archive::TArchiveWriter(sink, fs::path(zip).parent_path().string())
          .Pack({source})
          .entries.size() != 1) {
    throw std::runtime_error("pack failed");
  }
  sink.Close();
}

void Report(const char* what, double layer, double raw, double rawCrc, double mib) {
  std::printf(
      "%-21s %7.1f MiB/s | zlib alone %7.1f MiB/s (%+5.1f%%) | zlib + crc32 %7.1f MiB/s "
      "(%+5.1f%%)\n",
      what, mib / layer, mib / raw, 100.0 * (layer - raw) / raw, mib / rawCrc,
      100.0 * (layer - rawCrc) / rawCrc);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  if (mib == 0) {
    std::fprintf(stderr, "usage: archive_bench [MiB]\n");
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("lomre-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string small = (dir / "small.dat").string();
  const std::string source = (dir / "source.dat").string();
  const std::string zip = (dir / "out.zip").string();
  const std::string extractDir = (dir / "extract").string();
  try {
    // Memory: pack a small file first, then the big one; the peak must not
    // move with the size.
    MakeSource(small, 8ULL << 20);
    Pack(zip, small);
    const long rssSmall = PeakRssKiB();

    MakeSource(source, mib << 20);
    Pack(zip, source);
    const long rssLarge = PeakRssKiB();
    std::printf("source: %llu MiB of document-like data; archive %.1f MiB\n",
                static_cast<unsigned long long>(mib),
                static_cast<double>(fs::file_size(zip)) / (1 << 20));
    std::printf("peak RSS after packing 8 MiB: %ld KiB; after packing %llu MiB: %ld KiB\n",
                rssSmall, static_cast<unsigned long long>(mib), rssLarge);

    std::printf(
        "best of %d runs each; the percentages are the archive layer's time on top of\n"
        "raw Deflate level 6 (packing) or raw inflation (testing, extracting)\n",
        kRuns);
    const double size = static_cast<double>(mib);
    const auto packTimes =
        BestTimes({[&] { Pack(zip, source); }, [&] { RawDeflate(source, false); },
                   [&] { RawDeflate(source, true); }});
    Report("pack (Pack)", packTimes[0], packTimes[1], packTimes[2], size);

    archive::TArchiveReader reader;
    reader.SetZipName(zip);
    fs::create_directories(extractDir);
    reader.SetDestDir(extractDir);
    const auto readTimes = BestTimes(
        {[&] {
           if (!reader.TestAll()) throw std::runtime_error("test failed");
         },
         [&] {
           if (reader.ExtractAllOrNothing().outcome != archive::ExtractionResult::Outcome::Done) {
             throw std::runtime_error("extract failed");
           }
         },
         [&] { RawInflate(zip, false); }, [&] { RawInflate(zip, true); },
         [&] { RawInflate(zip, true, (dir / "raw-extract.dat").string()); }});
    Report("test (TestAll)", readTimes[0], readTimes[2], readTimes[3], size);
    Report("extract (engine)", readTimes[1], readTimes[2], readTimes[3], size);
    std::printf("%-21s %7.1f MiB/s | zlib + crc32 + writing the file %7.1f MiB/s (%+5.1f%%)\n",
                "extract (engine)", size / readTimes[1], size / readTimes[4],
                100.0 * (readTimes[1] - readTimes[4]) / readTimes[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive_bench: %s\n", e.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
