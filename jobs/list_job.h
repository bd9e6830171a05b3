// Lists a container's entries from its directory alone, without decoding
// any entry: data for other tools, one line per entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "archive/zip_records.h"
#include "jobs/job_result.h"

namespace jobs {

// Takes one listing line at a time, as it is made.
using ListingSink = std::function<void(std::string_view line)>;

// Once the directory has been read whole, hands `sink` one line per entry
// that opening would create a file for (folder entries create nothing and
// are left out), in the directory's order: see ListingLine. Nothing reaches
// the sink unless the outcome is Done, so a listing is never the start of
// one that failed. Outcomes as for TestContainer; a damaged entry whose
// directory record is whole is listed.
JobResult ListContainer(const std::string& password, const std::string& containerFile,
                        const ListingSink& sink, const JobServices& services = {});

// The same listing gathered in one string, for a caller that wants it whole.
JobResult ListContainer(const std::string& password, const std::string& containerFile,
                        std::string& listing, const JobServices& services = {});

// Size in bytes, tab, modification time, tab, name, line feed. The name is
// the file name opening would create (UTF-8), each control character shown
// as \xNN so that a tab or a line feed in a name cannot split a line, and
// each bidirectional control or line or paragraph separator as \u{XXXX} so
// that a name cannot show reversed. A name never holds "\": the reader
// takes it as a folder separator.
std::string ListingLine(const archive::TZipHeaderInfo& entry);

// "YYYY-MM-DD HH:MM:SS" of a DOS date and time word, which holds local time
// already; "0000-00-00 00:00:00" when the word names no valid moment.
std::string FormatDosDateTime(std::uint32_t dosDateTime);

// `text` with each byte below 0x20 and 0x7F, and each byte of a C1 control
// character (U+0080 to U+009F), written as \xNN; U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069, U+2028 and U+2029 written as \u{XXXX} (four
// hexadecimal digits); other UTF-8 unchanged.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace jobs
