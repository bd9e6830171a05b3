// Which of the window's four fields a dropped item fills, decided without
// the window: a container goes to "Kryptert fil", any other file to "Fil som
// skal krypteres", a folder to the folder field of the group it was dropped
// on. A drop of several items, of something that is no local file or
// folder, or of a folder beside both groups, fills nothing.
#pragma once

#include <string>
#include <vector>

namespace jobs {

enum class DropGroup { None, Decrypt, Encrypt };
enum class DropField { None, EncryptedFile, DecryptToFolder, FileToEncrypt, EncryptToFolder };

// True for a name that ends in the container extension, in any case.
bool IsContainerName(const std::string& path);

// `localPaths` are the dropped items that are local paths; `onlyLocal` is
// false when the drop also held something else.
DropField FieldForDrop(const std::vector<std::string>& localPaths, bool onlyLocal, DropGroup group);

}  // namespace jobs
