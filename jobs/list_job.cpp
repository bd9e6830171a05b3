// The listing job and the format of its lines.
#include "jobs/list_job.h"

#include <cstdio>

#include "jobs/container_archive.h"
#include "platform/dos_time.h"

namespace jobs {

namespace {

void AppendEscapedByte(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

// The code point of a bidirectional control or a line or paragraph separator
// whose UTF-8 bytes start at text[i] (all are E2 80 xx or E2 81 xx), else 0.
// A terminal acts on these as on control bytes: one may show a name reversed
// or split its line.
std::uint32_t LayoutControlAt(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2) {
    return 0;
  }
  const auto second = static_cast<unsigned char>(text[i + 1]);
  const auto third = static_cast<unsigned char>(text[i + 2]);
  if ((second != 0x80 && second != 0x81) || third < 0x80 || third > 0xBF) {
    return 0;
  }
  const std::uint32_t point = 0x2000U | ((second & 0x3FU) << 6) | (third & 0x3FU);
  const bool marks = point == 0x200E || point == 0x200F;
  const bool separators = point == 0x2028 || point == 0x2029;
  const bool embeddings = point >= 0x202A && point <= 0x202E;
  const bool isolates = point >= 0x2066 && point <= 0x2069;
  return marks || separators || embeddings || isolates ? point : 0;
}

}  // namespace

std::string FormatDosDateTime(std::uint32_t dosDateTime) {
  // Checked field by field rather than through the system's time functions:
  // those read the time zone again on every call, which a listing of 65,535
  // entries would feel.
  const std::optional<platform::DosFields> at = platform::DecodeDosDateTime(dosDateTime);
  if (!at) {
    return "0000-00-00 00:00:00";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", at->year, at->month, at->day,
                at->hour, at->minute, at->second);
  return text;
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c0 = byte < 0x20 || byte == 0x7F;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8; a terminal may act on them.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (const std::uint32_t point = LayoutControlAt(text, i)) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(point));
      out += escaped;
      i += 2;
    } else if (c1) {
      AppendEscapedByte(out, byte);
      AppendEscapedByte(out, static_cast<unsigned char>(text[++i]));
    } else if (c0) {
      AppendEscapedByte(out, byte);
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ListingLine(const archive::TZipHeaderInfo& entry) {
  return std::to_string(entry.uncompressedSize) + '\t' + FormatDosDateTime(entry.dosDateTime) +
         '\t' + EscapeControlCharacters(entry.fileName) + '\n';
}

JobResult ListContainer(const std::string& password, const std::string& containerFile,
                        const ListingSink& sink, const JobServices& services) {
  ContainerArchive opened;
  if (OpenResult open = OpenContainerArchive(password, containerFile, services, opened);
      open.stage != OpenStage::Opened) {
    return open.result;
  }
  for (const archive::TZipHeaderInfo& entry : opened.reader.Entries()) {
    if (!entry.fileName.empty()) {
      sink(ListingLine(entry));
    }
  }
  return {};
}

JobResult ListContainer(const std::string& password, const std::string& containerFile,
                        std::string& listing, const JobServices& services) {
  listing.clear();
  return ListContainer(
      password, containerFile, [&listing](std::string_view line) { listing += line; }, services);
}

}  // namespace jobs
