// Which entry file names extraction may create inside its target folder.
// Stored names are hostile input: only a plain file name is ever used.
#pragma once

#include <string>
#include <string_view>

namespace archive {

// True when a file of this name may be created in the target folder: not
// empty, not "." or "..", no NUL byte and no separator ("/" or "\").
bool IsCreatableFileName(std::string_view fileName);

// The name as it can be shown to a person: each NUL byte becomes "?".
std::string PrintableEntryName(std::string_view fileName);

}  // namespace archive
