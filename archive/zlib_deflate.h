// Raw Deflate (no zlib header or trailer) through zlib, owning its z_stream:
// the stream is ended when the object goes away, exceptions included.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace archive {

class ZDeflater {
 public:
  // Receives each piece of compressed output; the bytes are valid only
  // during the call.
  using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

  // Level 0 to 9 (window bits -15, memory level 8, default strategy).
  // Raises EZCompressionError when zlib refuses.
  explicit ZDeflater(int level);
  ~ZDeflater();
  ZDeflater(const ZDeflater&) = delete;
  ZDeflater& operator=(const ZDeflater&) = delete;

  // Compresses `size` bytes and hands all output that zlib produces to
  // `sink`. With `finish` the stream is ended after these bytes (no more
  // input may follow). Raises EZCompressionError on a zlib error.
  void Compress(const unsigned char* data, std::size_t size, bool finish, const Sink& sink);

  // The most bytes that compressing `size` bytes can give.
  std::uint64_t Bound(std::uint64_t size);

 private:
  z_stream stream_{};
  std::vector<unsigned char> out_;
};

}  // namespace archive
