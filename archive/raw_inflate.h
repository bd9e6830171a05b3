// The inflater of raw Deflate data (ZIP method 8) that the reader uses:
// ISA-L's where the build has it, zlib's otherwise. Both take input and
// give output in steps; the caller checks the output's size and CRC-32.
#pragma once

#include <cstddef>
#include <memory>

namespace archive {

class IRawInflater {
 public:
  IRawInflater() = default;
  virtual ~IRawInflater() = default;
  IRawInflater(const IRawInflater&) = delete;
  IRawInflater& operator=(const IRawInflater&) = delete;

  // Hands over the next compressed bytes; they must stay valid until
  // InputLeft() is 0.
  virtual void SetInput(const unsigned char* data, std::size_t size) = 0;
  virtual std::size_t InputLeft() const = 0;

  struct Step {
    std::size_t produced = 0;  // bytes written to the output buffer
    bool streamEnd = false;    // the Deflate stream is complete
  };
  // Inflates as much as fits into `out`. A step that can make no progress
  // (input used up) produces 0 bytes; invalid Deflate data raise
  // EZCompressionError.
  virtual Step Inflate(unsigned char* out, std::size_t outSize) = 0;
};

enum class Inflater { Zlib, Isal };

// Whether this build can inflate with ISA-L.
bool IsalBuiltIn();

// The inflater the reader uses: ISA-L when built in, unless the environment
// variable LOMRE_INFLATE is "zlib" (read once, so the tests can run every
// reader case with either inflater).
Inflater ReaderInflater();

// Makes ReaderInflater() return `kind` from now on, whatever the environment
// says: for a caller that runs the reader with each inflater in turn and
// compares them. Not for use while the reader runs; ISA-L only where built in.
void ChooseReaderInflater(Inflater kind);

// A new inflater of that kind; nullptr for ISA-L when it is not built in.
// Raises EZCompressionError when the library cannot set the stream up.
std::unique_ptr<IRawInflater> MakeInflater(Inflater kind);

}  // namespace archive
