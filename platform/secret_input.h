// Reads a secret from a file, an open descriptor or the terminal, for a
// program that must not take it from its command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// A longer first line is refused rather than read without end (a device such
// as /dev/zero has no line end at all).
inline constexpr std::size_t kMaxSecretLineBytes = std::size_t{1024} * 1024;

// What a read gave: the bytes of the first line, its line feed included when
// there was one; or, when it could not be read, why not, in a few words.
struct SecretLine {
  std::optional<std::string> text;
  std::string reason;
};

// The first line of the file at `path`.
SecretLine ReadFirstLineOfFile(const std::string& path);

// The first line read from the open descriptor `fd`, one the user named;
// nothing past its line feed is taken from the descriptor. The descriptor
// stays open. A descriptor that was not open when the program started
// (platform/starting_descriptors.h) is refused as a bad one, even when a
// descriptor of the program's own has its number now.
SecretLine ReadFirstLineOfDescriptor(int fd);

// Asks on the controlling terminal (on Windows the console): writes `prompt`
// to it and reads one line with echo off, then puts the terminal back as it
// was (also when a signal or Ctrl+C ends the wait, which is then delivered as
// it would have been; when a handler of the process takes it, as the
// interrupt cleanup does, the call waits for the process to end rather than
// report the read as failed). On POSIX systems a stop (Ctrl+Z) puts echo
// back while the process is stopped, and it goes off again when the process
// continues.
SecretLine AskOnTerminal(const std::string& prompt);

}  // namespace platform
