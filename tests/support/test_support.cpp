// Helpers shared by the tests: folders, files, and running the built
// programs. What differs between systems is in posix/ and win32/.
#include "test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

// Carries paths as UTF-8 strings and turns them into filesystem paths only at the call that needs
// one, through PathOf, with Utf8Of for the way back. Reading and writing throw when a file cannot
// be opened, while the scratch folder's clean-up collects its errors in an error code. A run of
// the console program goes from LomreArgv, which puts the program first, to RunProcess.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and folders left by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(PathOf(path_), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Changing permissions follows a link, so the target, perhaps outside this folder, would be
    // altered.
    if (!it->is_symlink()) {
      // A folder is made accessible before the increment descends into it. The increment also
      // overwrites ec, so one failure here does not end the loop.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(PathOf(path_), ec);
}

std::string TempDir::operator/(const std::string& name) const { return path_ + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("short write to " + path);
  }
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (auto& c : out) {
    // The standard fixes this engine's output, so a seed gives the same bytes on every system.
    c = static_cast<char>(gen() & 0xFF);
  }
  return out;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, just as an empty one does.
  for (const auto& entry : fs::directory_iterator(PathOf(folder), ec)) {
    names.push_back(Utf8Of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CopyEveryoneCanRun(const std::string& file, const std::string& folder) {
  const fs::path copy = PathOf(folder) / PathOf(file).filename();
  fs::copy_file(PathOf(file), copy, fs::copy_options::overwrite_existing);
  // Set after the copy, since copy_file brings the source's permissions along; the result is 0755.
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return Utf8Of(copy);
}

std::vector<std::string> LomreArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{BuiltProgram("lomre")};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

ProcessResult RunLomre(const std::vector<std::string>& args, const ProcessOptions& options) {
  return RunProcess(LomreArgv(args), options);
}

}  // namespace testing_support
