// Where the main window's pickers open for what their field holds.
#pragma once

#include <string>

namespace window {

// Where a file picker opens for a field holding `fieldText`: the folder part
// of the text without its trailing separator, or the current folder when
// the field is empty or that folder does not exist.
std::string FilePickerStart(const std::string& fieldText);

// Where a folder picker opens: the folder the field names (one trailing
// separator dropped) or else the current folder, written with exactly one
// separator at its end.
std::string FolderPickerStart(const std::string& fieldText);

}  // namespace window
