// Raw Deflate (no zlib header or trailer) through zlib, owning its z_stream:
// the stream is ended when the object goes away, exceptions included.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace archive {

class ZlibDeflater {
 public:
  // Receives each piece of compressed output; the bytes are valid only
  // during the call.
  using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

  // Level 0 to 9 (window bits -15, memory level 8, default strategy).
  // Raises EZCompressionError when zlib refuses.
  explicit ZlibDeflater(int level);
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;

  // How the output stands after a call: more may follow unaligned (None),
  // everything so far is out and ends on a byte boundary (Sync), or the
  // stream is ended (Finish: no more input may follow).
  enum class Flush { None, Sync, Finish };

  // Compresses `size` bytes and hands all output that zlib produces to
  // `sink`. Raises EZCompressionError on a zlib error.
  void Compress(const unsigned char* data, std::size_t size, Flush flush, const Sink& sink);
  void Compress(const unsigned char* data, std::size_t size, bool finish, const Sink& sink) {
    Compress(data, size, finish ? Flush::Finish : Flush::None, sink);
  }

  // Starts a new stream with the same settings, primed with `dictionary`
  // (up to 32 KiB of the data just before the new stream's input).
  void Restart(const unsigned char* dictionary, std::size_t size);

  // How hard the stream searches for matches (zlib's deflateTune). Restart
  // brings back the level's own settings.
  struct Search {
    int goodLength;  // a match this long cuts the next search to a quarter
    int maxLazy;     // a match this long is taken without a lazy look ahead
    int niceLength;  // a match this long ends the search
    int maxChain;    // hash chain links followed at most
  };
  void Tune(const Search& search);

  // The most bytes that compressing `size` bytes can give.
  std::uint64_t Bound(std::uint64_t size);

 private:
  z_stream stream_{};
  std::vector<unsigned char> out_;
};

}  // namespace archive
