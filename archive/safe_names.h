// Which entry file names extraction may create inside its target folder.
// Stored names are hostile input: only a plain file name is ever used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace archive {

// True when a file of this name may be created in the target folder: not
// empty, not "." or "..", no NUL byte and no separator ("/" or "\").
bool IsCreatableFileName(std::string_view fileName);

// The most bytes of a name that PrintableEntryName shows: far more than
// any folder takes for a name, so only a name that could never be created
// is cut.
inline constexpr std::size_t kShownNameBytes = 1024;

// The name as it can be shown to a person: each NUL byte becomes "?", and a
// name longer than kShownNameBytes is cut there (at the start of a UTF-8
// character) and ends in "...", so that a list of failed names stays
// bounded by their count.
std::string PrintableEntryName(std::string_view fileName);

}  // namespace archive
