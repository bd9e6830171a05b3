// Reads and writes the settings file.
#include "signin/settings_file.h"

#include <charconv>
#include <limits>

#include "platform/ascii_case.h"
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

// The value as it is written: reading trims blanks at either end and takes
// enclosing quotes off, so a value that either would change is written in
// quotes, which reading takes off again.
std::string Written(const std::string& value) {
  if (value.empty()) {
    return value;
  }
  const bool blankAtAnEnd = kBlanks.find(value.front()) != std::string_view::npos ||
                            kBlanks.find(value.back()) != std::string_view::npos;
  const bool enclosed = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
  return blankAtAnEnd || enclosed ? '"' + value + '"' : value;
}

}  // namespace

ESettingsWriteError::ESettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path), path_(path) {}

std::string SettingsPathFor(const std::string& executablePath) {
  const std::string name = platform::FileNamePart(executablePath);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    return executablePath.substr(0, executablePath.size() - name.size() + dot) + ".ini";
  }
  return executablePath + ".ini";
}

SettingsFile::SettingsFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
  bool missing = false;
  const std::optional<std::string> content = platform::ReadWholeFile(
      path_, kMaxSettingsBytes, &missing,
      kind_ == Kind::Installed ? platform::LinkPolicy::Ignore : platform::LinkPolicy::Follow);
  if (!content) {
    // Nothing there reads as empty; something there that cannot be read
    // must never be overwritten by a save.
    unreadable_ = !missing;
    return;
  }
  // A byte-order mark is no part of the first line's text; it is put back
  // on saving.
  std::size_t start = 0;
  if (std::string_view(*content).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    byteOrderMark_ = true;
    start = kUtf8Bom.size();
  }
  bool newlineSeen = false;
  while (start < content->size()) {
    const std::size_t end = content->find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = content->substr(start);
      start = content->size();
      // A CR at the very end is the start of a CR LF a write would finish:
      // the line reads as it will once it has its LF.
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.ending = "\r";
      }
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
  if (byteOrderMark_ && lines_.empty()) {
    // The mark alone is a first line without a line end.
    lines_.emplace_back();
  }
}

SettingsFile::Place SettingsFile::Locate(const std::string& section, const std::string& key) const {
  Place place;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i].text;
    if (IsSectionHeader(line)) {
      if (place.header != std::string::npos) {
        break;  // the end of the section
      }
      if (platform::EqualsIgnoringAsciiCase(SectionName(line), section)) {
        place.header = i;
        place.last = i;
      }
      continue;
    }
    if (place.header == std::string::npos || Trim(line).empty()) {
      continue;
    }
    place.last = i;
    std::string_view name;
    std::string_view value;
    if (place.key == std::string::npos && SplitKeyLine(line, name, value) &&
        platform::EqualsIgnoringAsciiCase(name, key)) {
      place.key = i;
    }
  }
  return place;
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  const std::size_t index = Locate(section, key).key;
  if (index == std::string::npos) {
    return fallback;
  }
  std::string_view name;
  std::string_view value;
  SplitKeyLine(lines_[index].text, name, value);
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

void SettingsFile::EndLine(Line& line) const {
  if (line.ending.empty()) {
    line.ending = newline_;
  } else if (line.ending == "\r") {
    line.ending = "\r\n";
  }
}

void SettingsFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  const std::string text = key + "=" + Written(OneLine(value));
  const Place place = Locate(section, key);
  if (place.header == std::string::npos) {
    if (!lines_.empty()) {
      EndLine(lines_.back());
    }
    lines_.push_back({"[" + section + "]", newline_});
    lines_.push_back({text, newline_});
    return;
  }
  if (place.key != std::string::npos) {
    lines_[place.key].text = text;
    return;
  }
  // After the last line of the section that is not blank, so blank lines
  // that part it from the next section stay where they are.
  EndLine(lines_[place.last]);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place.last + 1), Line{text, newline_});
}

void SettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void SettingsFile::Save() const {
  if (unreadable_) {
    throw ESettingsWriteError(path_);
  }
  std::string content(byteOrderMark_ ? kUtf8Bom : std::string_view());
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
