// Archives and containers made by other programs.
#include "peer_archives.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace testing_support {

namespace {

// Makes reference files by running python3 and openssl as child processes; an exit code other than
// 0 becomes a non-fatal test failure that shows the child's error output. WritePythonZip turns the
// entries into lines of text, using Hex for names and bytes, and feeds them to the script in
// kWriteZip on standard input, while the path and the options go as arguments. SealWithOpenssl
// hands over file paths and a key and sends no input.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be signed, and a negative one would index outside kDigits. As unsigned,
    // 0xC3 gives 12 and 3, so "c3".
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Reads the entries from standard input, one line each: the name and the
// bytes in hex, the method, the time ("-" for now).
constexpr const char* kWriteZip = R"(
import sys, time, zipfile
out, damage, many = sys.argv[1], sys.argv[2] == "1", int(sys.argv[3])
with zipfile.ZipFile(out, "w") as z:
    for line in sys.stdin.read().splitlines():
        name, data, method, when = line.split(" ")
        when = time.localtime(time.time())[:6] if when == "-" else tuple(int(p) for p in when.split(","))
        info = zipfile.ZipInfo(bytes.fromhex(name).decode("utf-8"), when)
        info.compress_type = int(method)
        z.writestr(info, bytes.fromhex(data))
    for i in range(many):
        z.writestr("f%05d.txt" % i, "new %d\n" % i, zipfile.ZIP_DEFLATED)
if damage:
    with zipfile.ZipFile(out) as z:
        last = z.infolist()[-1]
    data = bytearray(open(out, "rb").read())
    name_len = int.from_bytes(data[last.header_offset + 26:last.header_offset + 28], "little")
    extra_len = int.from_bytes(data[last.header_offset + 28:last.header_offset + 30], "little")
    data[last.header_offset + 30 + name_len + extra_len + last.compress_size // 2] ^= 0x55
    open(out, "wb").write(bytes(data))
)";

}  // namespace

void WritePythonZip(const std::string& zipPath, const std::vector<PeerZipEntry>& entries,
                    const PeerZipOptions& options) {
  std::string lines;
  for (const auto& entry : entries) {
    // Hex keeps spaces and line breaks in a name or in the data from upsetting the script's split
    // on single spaces. Name "a", no bytes, method 8 and no time give "61  8 -", still four
    // fields, the second one empty.
    lines += Hex(entry.name) + " " + Hex(entry.bytes) + " " + std::to_string(entry.method) + " " +
             (entry.time.empty() ? "-" : entry.time) + "\n";
  }
  ProcessOptions run;
  run.input = lines;
  const ProcessResult made =
      RunProcess({"python3", "-c", kWriteZip, zipPath, options.damageLast ? "1" : "0",
                  std::to_string(options.many)},
                 run);
  EXPECT_EQ(made.exitCode, 0) << made.err;
}

void SealWithOpenssl(const std::string& plain, const std::string& container,
                     const std::string& passwordBytes) {
  // With -K the key is used as given, with no derivation from a password and no salt header in the
  // output. The 64 hex digits of a SHA-256 are exactly the 32 bytes AES-256 takes.
  const ProcessResult sealed =
      RunProcess({"openssl", "enc", "-aes-256-cbc", "-K", Sha256Hex(passwordBytes), "-iv",
                  kContainerIvHex, "-in", plain, "-out", container});
  EXPECT_EQ(sealed.exitCode, 0) << sealed.err;
}

}  // namespace testing_support
