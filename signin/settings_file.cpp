// Reads and writes the settings file.
#include "signin/settings_file.h"

#include <charconv>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"

namespace signin {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The text of a line as the parser sees it (a byte-order mark on the first
// line is not part of it).
std::string_view Content(const std::string& text, std::size_t index) {
  std::string_view view(text);
  if (index == 0 && view.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    view.remove_prefix(kUtf8Bom.size());
  }
  return view;
}

bool IsSectionHeader(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  return !trimmed.empty() && trimmed.front() == '[';
}

std::string_view SectionName(std::string_view line) {
  std::string_view trimmed = Trim(line);
  trimmed.remove_prefix(1);
  const std::size_t close = trimmed.find(']');
  return Trim(trimmed.substr(0, close));
}

// Key and value of a "Key=Value" line; false for blank lines, comments and
// lines without "=".
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') {
    return false;
  }
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) {
    return false;
  }
  key = Trim(trimmed.substr(0, equals));
  value = Trim(trimmed.substr(equals + 1));
  return true;
}

// The first `count` characters of UTF-8 text (bytes that are not UTF-8 count
// one each, so nothing is ever cut inside a character).
std::string CutCharacters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) {
      if (characters == count) {
        return std::string(text.substr(0, i));
      }
      ++characters;
    }
  }
  return std::string(text);
}

std::string OneLine(const std::string& value) {
  std::string result = value;
  for (char& c : result) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return result;
}

}  // namespace

ESettingsWriteError::ESettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

std::string SettingsPathFor(const std::string& executablePath) {
  const std::string name = platform::FileNamePart(executablePath);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    return executablePath.substr(0, executablePath.size() - name.size() + dot) + ".ini";
  }
  return executablePath + ".ini";
}

std::string SettingsPath() { return SettingsPathFor(platform::ExecutablePath()); }

SettingsFile::SettingsFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
  bool missing = false;
  const std::optional<std::string> content = platform::ReadWholeFile(
      path_, &missing,
      kind_ == Kind::Installed ? platform::LinkPolicy::Ignore : platform::LinkPolicy::Follow);
  if (!content) {
    // Nothing there reads as empty; something there that cannot be read
    // must never be overwritten by a save.
    unreadable_ = !missing;
    return;
  }
  std::size_t start = 0;
  bool newlineSeen = false;
  while (start < content->size()) {
    const std::size_t end = content->find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = content->substr(start);
      start = content->size();
    } else {
      line.text = content->substr(start, end - start);
      line.ending = "\n";
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.ending = "\r\n";
      }
      if (!newlineSeen) {
        newline_ = line.ending;
        newlineSeen = true;
      }
      start = end + 1;
    }
    lines_.push_back(std::move(line));
  }
}

std::size_t SettingsFile::FindSection(const std::string& section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = Content(lines_[i].text, i);
    if (IsSectionHeader(line) && platform::EqualsIgnoringAsciiCase(SectionName(line), section)) {
      return i;
    }
  }
  return std::string::npos;
}

std::size_t SettingsFile::FindKey(std::size_t header, const std::string& key) const {
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    const std::string_view line = Content(lines_[i].text, i);
    if (IsSectionHeader(line)) {
      break;
    }
    std::string_view name;
    std::string_view value;
    if (SplitKeyLine(line, name, value) && platform::EqualsIgnoringAsciiCase(name, key)) {
      return i;
    }
  }
  return std::string::npos;
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    return fallback;
  }
  const std::size_t index = FindKey(header, key);
  if (index == std::string::npos) {
    return fallback;
  }
  std::string_view name;
  std::string_view value;
  SplitKeyLine(Content(lines_[index].text, index), name, value);
  // Quotes that enclose a value are not part of it: a hash written as
  // hash="..." reads as the hash itself.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CutCharacters(value, kMaxValueLength);
}

int SettingsFile::ReadInteger(const std::string& section, const std::string& key,
                              int fallback) const {
  const std::string text = ReadString(section, key, std::string());
  std::string_view digits(text);
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') {
      return fallback;
    }
  }
  if (digits.empty()) {
    return fallback;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return fallback;
  }
  return value;
}

void SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  const std::string text = key + "=" + OneLine(value);
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    if (!lines_.empty() && lines_.back().ending.empty()) {
      lines_.back().ending = newline_;
    }
    lines_.push_back({"[" + section + "]", newline_});
    lines_.push_back({text, newline_});
    return;
  }
  const std::size_t index = FindKey(header, key);
  if (index != std::string::npos) {
    lines_[index].text = text;
    return;
  }
  // After the last line of the section that is not blank, so blank lines
  // that part it from the next section stay where they are.
  std::size_t last = header;
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    const std::string_view line = Content(lines_[i].text, i);
    if (IsSectionHeader(line)) {
      break;
    }
    if (!Trim(line).empty()) {
      last = i;
    }
  }
  if (lines_[last].ending.empty()) {
    lines_[last].ending = newline_;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{text, newline_});
}

void SettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void SettingsFile::Save() const {
  if (unreadable_) {
    throw ESettingsWriteError(path_);
  }
  std::string content;
  for (const Line& line : lines_) {
    content += line.text;
    content += line.ending;
  }
  const bool saved = kind_ == Kind::Installed ? platform::ReplacePrivateFileContents(path_, content)
                                              : platform::ReplaceFileContents(path_, content);
  if (!saved) {
    throw ESettingsWriteError(path_);
  }
}

}  // namespace signin
