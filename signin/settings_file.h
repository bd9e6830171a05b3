// The settings file of the windowed build, wherever it lives (beside the
// program or in a configuration folder, see settings_location.h): window
// placement, the last used paths and the password check value, as INI
// sections and keys.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace signin {

// Section and key names of the settings file.
inline constexpr const char* kPlacementSection = "Placement";
inline constexpr const char* kLastUsedPathsSection = "LastUsedPaths";
inline constexpr const char* kPasswordSection = "Password";
inline constexpr const char* kHashKey = "hash";

// A text read from the file is cut to this many characters.
inline constexpr std::size_t kMaxValueLength = 2047;

// A settings file larger than this is broken: it reads as one that cannot be
// read (every key missing, never saved over), and nothing of it is loaded.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1024} * 1024;

// Raised when the settings cannot be written; what() is
// "Unable to write to " followed by the file's path.
class ESettingsWriteError : public std::runtime_error {
 public:
  explicit ESettingsWriteError(const std::string& path);
  // The file that could not be written, for a message in another language.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `executablePath` with the extension of its file name replaced by ".ini"
// ("/opt/lomre-gui" gives "/opt/lomre-gui.ini", "/a/tool.exe" "/a/tool.ini").
std::string SettingsPathFor(const std::string& executablePath);

// One use of the settings file: the constructor reads it, reads come from
// that text, writes change it in memory and Save() puts it back. Sections
// and keys match without regard to case; every line that is not written
// stays as it was, comments and unknown keys included. A missing or
// unreadable file (also a FIFO, a device or a file over kMaxSettingsBytes)
// reads as if every key were missing.
class SettingsFile {
 public:
  enum class Kind {
    // Beside the program or named by the caller: a link is followed.
    Portable,
    // In a configuration folder of an installed program: a link there reads
    // as missing and is replaced on saving, never followed; saving makes the
    // file owner-only, with any folder it has to make.
    Installed,
  };

  explicit SettingsFile(std::string path, Kind kind = Kind::Portable);
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return path_; }

  // The value, blanks around it removed and cut to kMaxValueLength
  // characters; `fallback` when the key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  // The value as a decimal integer; `fallback` when missing or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int fallback) const;

  // Changes the key in place, or adds it at the end of its section, or adds
  // the section at the end of the file. A line break in `value` would split
  // the line, so it is written as a blank.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);

  // Writes the text back without risk of losing the file on a crash.
  // Raises ESettingsWriteError when it cannot be written (also when the file
  // exists but could not be read, so its other content is never lost).
  void Save() const;

 private:
  struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\n", "\r\n" or empty for a last line without one
  };

  // Where a key is or would go, as line indexes (npos when absent): the
  // header of the first section named `section`, the first line of `key` in
  // it, and its last line that is not blank (the header when there is none).
  struct Place {
    std::size_t header = std::string::npos;
    std::size_t key = std::string::npos;
    std::size_t last = std::string::npos;
  };
  Place Locate(const std::string& section, const std::string& key) const;
  // Gives a line that something will follow its line end: the file's when
  // it has none, the LF a lone CR at the end of the file lacks.
  void EndLine(Line& line) const;

  std::string path_;
  Kind kind_;
  std::vector<Line> lines_;
  std::string newline_ = "\n";
  bool byteOrderMark_ = false;
  bool unreadable_ = false;
};

}  // namespace signin
