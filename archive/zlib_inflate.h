// Owner of one zlib stream that inflates raw Deflate data (no zlib header,
// no Adler-32 trailer): the stream is ended when the owner goes away.
#pragma once

#include <zlib.h>

#include <cstddef>

#include "archive/raw_inflate.h"

namespace archive {

class ZlibInflater final : public IRawInflater {
 public:
  // Raises EZCompressionError when zlib cannot set the stream up.
  ZlibInflater();
  ~ZlibInflater() override;

  void SetInput(const unsigned char* data, std::size_t size) override;
  std::size_t InputLeft() const override { return stream_.avail_in; }
  Step Inflate(unsigned char* out, std::size_t outSize) override;

 private:
  z_stream stream_{};
};

}  // namespace archive
