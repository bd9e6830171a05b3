// The first line of a source read one byte at a time, for the platform
// layer's own readers of secrets (a file, a descriptor, the console).
#pragma once

#include <functional>
#include <string>

#include "platform/secret_input.h"

namespace platform {

// Reads one byte into `byte`: 1 when it did, 0 at the end of the source, -1
// when the read failed (`reason` then says why).
using ReadOneByte = std::function<int(char& byte, std::string& reason)>;

// Reads through `read` up to and including the first line feed, never past
// it, so whatever follows stays for whoever reads the source next. A line of
// more than kMaxSecretLineBytes is refused.
SecretLine ReadFirstLine(const ReadOneByte& read);

// The same for a text that a file holds, honouring a byte-order mark at its
// start: UTF-8's is dropped; after UTF-16's (little- or big-endian) the
// source is read two bytes a unit up to the first line feed unit, and the
// line is given as UTF-8 (refused when it is no valid UTF-16). Without a
// mark the bytes are taken as they are.
SecretLine ReadFirstTextLine(const ReadOneByte& read);

// A read that failed, with its reason.
SecretLine SecretLineFailure(std::string reason);

}  // namespace platform
