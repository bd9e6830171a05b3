// Runs the console build's command line (app::RunBatch) on words the input
// chooses: modes, passwords given in each way, files and folders to read and
// write, and words of its own, in a folder of its own that holds two plain
// files, a file with the password and a container sealed with it around
// the rest of the input. The words name nothing outside that folder, and
// the temporary folder is one of the scratch folder's own. Aborts, a
// finding, on:
// - an exit code outside 0 to 5, or anything raised out of RunBatch;
// - the password in what the run wrote to either stream;
// - anything written outside the run's folder (the temporary folder
//   included, which is left empty);
// - a run that failed, or only listed, checked or helped, and changed the
//   run's folder in any way.
// The run's folder is the working folder: inputs and corpora are given to
// this target by their full paths.

#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/batch.h"
#include "crypto/crypt_component.h"
#include "fuzz/folder_checks.h"
#include "fuzz/input_bytes.h"
#include "fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "command_line_fuzzer";

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  fuzzing::Finding(kTarget, what, detail);
}

// Marks the password, so that it is found in what the run writes.
constexpr const char* kMark = "PW#";

// Seals `plain` as the programs do, the key the SHA-256 digest of
// `password` (printable ASCII, which every build takes byte for byte).
std::string Sealed(const std::string& plain, const std::string& password) {
  unsigned char key[32];
  unsigned int keyLength = 0;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
  const auto* iv = reinterpret_cast<const unsigned char*>(crypto::kContainerIv);
  std::string out(plain.size() + 32, '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int last = 0;
  if (EVP_Digest(password.data(), password.size(), key, &keyLength, EVP_sha256(), nullptr) != 1 ||
      !ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), to, &written,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), to + written, &last) != 1) {
    throw std::runtime_error("the cipher cannot seal the input");
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

// A word of the input's own, made safe to run here: no folder separators
// and no "..", so it names nothing outside the run's folder; and no
// password source that reads the fuzzer's own standard input, terminal or
// descriptors.
std::string OwnWord(std::string word) {
  for (char& c : word) {
    if (c == '/' || c == '\\' || c == '\0') {
      c = '_';
    }
  }
  for (std::size_t at = word.find(".."); at != std::string::npos; at = word.find("..")) {
    word[at + 1] = '_';
  }
  std::string lower = word;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lower.find("password_from") != std::string::npos) {
    return "-password_fro";
  }
  return word;
}

std::string ReadStream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    text.append(buffer, count);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-batch-");
  static const std::string run = scratch / "run";
  static const std::string temporary = scratch / "tmp";
  static const bool ready = [] {
    fs::create_directories(run);
    fs::create_directories(temporary);
    std::ofstream(scratch / "outside.txt") << "beside the run's folder\n";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    ::setenv("LOMRE_THREADS", "1", 1);
    ::setenv("LOMRE_PROGRESS", "0", 1);
    return ::chdir(run.c_str()) == 0;
  }();
  if (!ready) {
    Finding("cannot enter the run's folder");
  }

  fuzzing::InputBytes in(data, size);
  // The password: marked, then up to 12 printable bytes but '=' and '"'.
  std::string password = kMark;
  for (std::size_t n = in.Byte() % 13; n > 0; --n) {
    char c = static_cast<char>(0x21 + in.Byte() % 94);
    password += c == '=' || c == '"' ? 'x' : c;
  }
  password += '#';
  // The words.
  static const char* const kModes[] = {"-encrypt", "-decrypt", "-test",    "-list",
                                       "-help",    "-version", "-DECRYPT", "-bogus"};
  static const char* const kNames[] = {
      "a.txt", "b.bin",       "c.orvlomre",     "missing.orvlomre", "out", "new.orvlomre",
      "",      "a.txt;b.bin", "\"c.orvlomre\"", "sub folder",       ".",   "out;a.txt"};
  static const char* const kSources[] = {"env:LOMRE_FUZZ_PASSWORD", "file:password.txt",
                                         "env:LOMRE_FUZZ_UNSET", "file:missing.txt", "bogus:"};
  const auto name = [&in]() { return std::string(kNames[in.Byte() % std::size(kNames)]); };
  std::vector<std::string> args;
  std::vector<std::string> others;  // every word but the password's
  const std::size_t count = in.Byte() % 9;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word;
    bool holdsPassword = false;
    switch (in.Byte() % 10) {
      case 0:
        word = kModes[in.Byte() % std::size(kModes)];
        break;
      case 1:
        word = "-password=" + password;
        holdsPassword = true;
        break;
      case 2:
        args.emplace_back("-password");
        word = password;
        holdsPassword = true;
        break;
      case 3:
        word = std::string("-password_from=") + kSources[in.Byte() % std::size(kSources)];
        break;
      case 4:
        word = "-file=" + name();
        break;
      case 5:
        word = "-files=" + name() + ";" + name();
        break;
      case 6:
        word = "-to_folder=" + name();
        break;
      case 7:
        word = "-to_file=" + name();
        break;
      case 8:
        word = OwnWord(in.Text(in.Byte() % 24));
        break;
      default:
        word = "-password=";
        break;
    }
    if (!holdsPassword) {
      others.push_back(word);
    }
    args.push_back(word);
  }
  const std::string archive = in.Text(size);

  // The run's folder afresh.
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(run)) {
    fs::remove_all(item.path(), ec);
  }
  fs::create_directory(run + "/out");
  std::ofstream(run + "/a.txt", std::ios::binary) << "a plain file\n";
  std::ofstream(run + "/b.bin", std::ios::binary) << archive;
  std::ofstream(run + "/password.txt", std::ios::binary) << password << "\n";
  std::ofstream(run + "/c.orvlomre", std::ios::binary) << Sealed(archive, password);
  ::setenv("LOMRE_FUZZ_PASSWORD", password.c_str(), 1);

  const auto before = fuzzing::Snapshot(scratch.Path(), kTarget);
  std::map<std::string, std::string> outsideBefore;
  for (const auto& [path, what] : before) {
    if (path.rfind("/run/", 0) != 0) {
      outsideBefore[path] = what;
    }
  }

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    Finding("cannot make the streams");
  }
  int code = -1;
  try {
    code = app::RunBatch(args, out, err);
  } catch (...) {
    Finding("something was raised out of the run");
  }
  const std::string written = ReadStream(out) + ReadStream(err);
  std::fclose(out);
  std::fclose(err);

  // LOMRE_FUZZ_SHOW=1 shows each run, to see what an input does.
  if (std::getenv("LOMRE_FUZZ_SHOW") != nullptr) {
    std::string shown;
    for (const std::string& word : args) {
      shown += " [" + word + "]";
    }
    std::fprintf(stderr, "%s:%s -> %d\n%s\n", kTarget, shown.c_str(), code, written.c_str());
  }
  if (code < 0 || code > 5) {
    Finding("an exit code outside 0 to 5:", std::to_string(code));
  }
  bool markElsewhere = archive.find(kMark) != std::string::npos;
  for (const std::string& word : others) {
    markElsewhere = markElsewhere || word.find(kMark) != std::string::npos;
  }
  if (!markElsewhere && written.find(kMark) != std::string::npos) {
    Finding("the password is in what the run wrote");
  }

  const auto after = fuzzing::Snapshot(scratch.Path(), kTarget);
  std::map<std::string, std::string> outsideAfter;
  for (const auto& [path, what] : after) {
    if (path.rfind("/run/", 0) != 0) {
      outsideAfter[path] = what;
    }
  }
  if (outsideAfter != outsideBefore) {
    Finding("the run wrote outside its folder");
  }
  // The mode the run took: the last mode word.
  std::string mode;
  for (const std::string& word : args) {
    std::string key = word.substr(0, word.find('='));
    for (char& c : key) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key == "-encrypt" || key == "-decrypt" || key == "-test" || key == "-list") {
      mode = key;
    }
  }
  const bool onlyLooked = mode != "-encrypt" && mode != "-decrypt";
  if ((code != 0 || onlyLooked) && after != before) {
    Finding(code != 0 ? "a run that failed changed its folder"
                      : "a run that only looked changed its folder");
  }
  return 0;
}
