// Whole-file reads and crash-safe whole-file replacement for small text files
// such as the settings file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Whether a link at the path is followed or counts as nothing there.
enum class LinkPolicy { Follow, Ignore };

// The whole content of a regular file of at most `maxBytes` bytes; empty
// when it cannot be read, is no regular file or is larger (refused before a
// byte is read). The open never waits: a FIFO or device at `path` is looked
// at and refused at once. When `missing` is given it tells whether nothing
// at all exists at `path` (as opposed to something that cannot be read);
// with LinkPolicy::Ignore a link is never followed and counts as missing.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes,
                                         bool* missing = nullptr,
                                         LinkPolicy links = LinkPolicy::Follow);

// Whether `path` names a regular file that opens for reading, whatever its
// size; opened without waiting, as ReadWholeFile does. With
// LinkPolicy::Ignore a link is no such file.
bool IsReadableFile(const std::string& path, LinkPolicy links = LinkPolicy::Follow);

// Replaces the content of `path` with `bytes`: writes a temporary file beside
// it, flushes it to the device and renames it into place, so a crash leaves
// either the old or the new content. An existing file keeps its mode (and,
// where allowed, its owner); a link at `path` is followed, so the file it
// names is replaced and the link stays. A new file gets 0666 less the umask.
// On Windows the file that takes the old one's place has the access rules
// of its folder, as any new file there, and the old one's attributes go.
// A file that may not be written (there also a read-only one) is refused. Returns false when
// anything fails; the old content is then untouched and no temporary file is left. Only a writable
// file in a folder that takes no new files is written in place, without that guarantee: there is no
// other way to save it.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

// The same for a file that belongs to its user alone: missing folders on the
// way are made owner-only (0700), the file ends up owner-only (0600), and a
// link at `path` is replaced by the file, never followed. Windows has no
// mode bits: there a new file and folder take the access rules of the
// folder they are made in, which under the user's profile (%APPDATA%) let
// no other user in.
bool ReplacePrivateFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform
