// Feeds arbitrary bytes to the window's settings file, a file anyone with
// access to the folder may edit. The input's first bytes choose a value and
// where it goes; the rest is the file. Aborts, a finding, when:
// - a value written reads back as anything else, before or after the file
//   is saved and read again;
// - a key the write did not touch reads otherwise after the save;
// - a save of a file that could be read fails, or the saved file grows by
//   more than the line written.
// Crashes and unbounded allocations are the engine's own findings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/scratch_folder.h"
#include "signin/settings_file.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "settings_file_fuzzer: %s %s\n", what, detail.c_str());
  std::abort();
}

// The sections and keys the window uses, and one more of each.
constexpr const char* kSections[] = {signin::kPlacementSection, signin::kLastUsedPathsSection,
                                     signin::kPasswordSection, "Other"};
constexpr const char* kKeys[] = {"Top", "Left", "EncryptFile", signin::kHashKey, "key"};

std::uintmax_t SizeOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::uintmax_t>(in.tellg()) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  static const fuzzing::ScratchFolder scratch("lomre-fuzz-settings-");
  static const std::string path = scratch / "lomre-gui.ini";
  // The value: printable characters and blanks, quotes at either end
  // included; its length and place come from the first bytes.
  const std::size_t length = std::min<std::size_t>(data[0] % 97, size - 3);
  const char* section = kSections[data[1] % 4];
  const char* key = kKeys[data[2] % 5];
  const char* otherSection = kSections[(data[1] + 1) % 4];
  const char* otherKey = kKeys[(data[2] + 2) % 5];
  std::string value;
  for (std::size_t i = 0; i < length; ++i) {
    value.push_back(static_cast<char>(0x20 + data[3 + i] % 95));
  }
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
  }
  const std::uintmax_t before = SizeOf(path);

  signin::SettingsFile settings(path);
  const std::string untouched = settings.ReadString(otherSection, otherKey, "(missing)");
  (void)settings.ReadInteger(section, key, -1);
  settings.WriteString(section, key, value);
  if (settings.ReadString(section, key, "(missing)") != value) {
    Finding("a value written reads back otherwise:", value);
  }
  // A file too large to be read is broken and never saved over; any other
  // was written just now, so it could be read and must be saved.
  const bool broken = size - 3 > signin::kMaxSettingsBytes;
  try {
    settings.Save();
    if (broken) {
      Finding("a settings file too large to read was saved over");
    }
  } catch (const signin::ESettingsWriteError&) {
    if (!broken) {
      Finding("a settings file that could be read was not saved");
    }
    return 0;
  }
  // The line written, a section header and three line ends at most.
  if (SizeOf(path) >
      before + std::string(key).size() + value.size() + std::string(section).size() + 12) {
    Finding("the saved file grew by more than the line written");
  }
  const signin::SettingsFile again(path);
  if (again.ReadString(section, key, "(missing)") != value) {
    Finding("a value saved reads back otherwise:", value);
  }
  if ((std::string(otherSection) != section || std::string(otherKey) != key) &&
      again.ReadString(otherSection, otherKey, "(missing)") != untouched) {
    Finding("a key the write did not touch changed:", otherKey);
  }
  return 0;
}
