// Decodes the data of one archive entry (Deflate or stored) and checks it
// against the entry's size and CRC-32. The output goes to a sink as it is
// produced, so memory does not grow with the entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/archive_input.h"
#include "archive/raw_inflate.h"
#include "archive/zip_records.h"

namespace archive {

enum class DecodeResult {
  Passed,
  Encrypted,      // needs a password; not decoded
  UnknownMethod,  // neither stored nor Deflate; not decoded
  CrcMismatch,
  TooLarge,          // more output than the uncompressed size
  TooSmall,          // less output than the uncompressed size
  IncompleteStream,  // compressed bytes used up before the Deflate stream ended
};

// Receives each piece of decoded output.
using DecodeSink = std::function<void(const unsigned char* data, std::size_t size)>;
// Receives the number of compressed bytes consumed since the last call.
using ConsumedCallback = std::function<void(std::uint64_t bytes)>;

// Fills `buffer` with exactly `size` further compressed bytes of an entry;
// raises EFatalUnzipError when the archive ends first.
using CompressedReader = std::function<void(unsigned char* buffer, std::size_t size)>;

// Whether the entry is one this reader decodes: Encrypted or UnknownMethod
// when not, else Passed.
DecodeResult DecodableEntry(const TZipHeaderInfo& entry);

// Positions `input` at the entry's data, past its local header. Raises
// EFatalUnzipError when the local header is not there.
void SeekToEntryData(ArchiveInput& input, const TZipHeaderInfo& entry);

// Decodes the data of a decodable entry, pulling its compressed bytes
// (compressedSize of them at most) from `read`. Raises EZCompressionError
// when the Deflate data are invalid; whatever `read` or the sink raises
// passes through.
DecodeResult DecodeEntryData(const TZipHeaderInfo& entry, const CompressedReader& read,
                             const DecodeSink& sink);
// The same with a chosen inflater (the one above is ReaderInflater()'s).
DecodeResult DecodeEntryData(const TZipHeaderInfo& entry, const CompressedReader& read,
                             const DecodeSink& sink, Inflater inflater);

// As DecodeEntryData, with the CRC-32 and the sink on a second thread while
// this one reads and inflates: for large entries, where the two halves then
// overlap. The sink sees the same bytes in the same order, from the second
// thread, and is done with them on return; the result, and what is raised
// (a failure of the sink before a later one of the inflater), are those of
// DecodeEntryData. Without a second thread to be had, it decodes on this one.
DecodeResult DecodeEntryDataOverlapped(const TZipHeaderInfo& entry, const CompressedReader& read,
                                       const DecodeSink& sink);
DecodeResult DecodeEntryDataOverlapped(const TZipHeaderInfo& entry, const CompressedReader& read,
                                       const DecodeSink& sink, Inflater inflater);

// Decodes `entry` from its local header on. Raises EFatalUnzipError when the
// archive ends inside the entry's data and EZCompressionError when the
// Deflate data are invalid; whatever the sink raises passes through.
DecodeResult DecodeEntry(ArchiveInput& input, const TZipHeaderInfo& entry, const DecodeSink& sink,
                         const ConsumedCallback& consumed);

}  // namespace archive
