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

}  // namespace

std::string FormatDosDateTime(std::uint32_t dosDateTime) {
  if (!platform::DosDateTimeToUnix(dosDateTime)) {
    return "0000-00-00 00:00:00";
  }
  const std::uint32_t date = dosDateTime >> 16;
  const std::uint32_t time = dosDateTime & 0xFFFF;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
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
    if (c1) {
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
                        std::string& listing, const JobServices& services) {
  listing.clear();
  ContainerArchive opened;
  if (JobResult result = OpenContainerArchive(password, containerFile, services, opened);
      result.outcome != JobOutcome::Done) {
    return result;
  }
  for (const archive::TZipHeaderInfo& entry : opened.reader.Entries()) {
    if (!entry.fileName.empty()) {
      listing += ListingLine(entry);
    }
  }
  return {};
}

}  // namespace jobs
