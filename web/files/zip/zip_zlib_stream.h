// A zlib stream that is ended on every way out of the code that uses it, exceptions included.
// `End` is inflateEnd or deflateEnd; the constructor runs the matching init on the stream.
#pragma once

#include <zlib.h>

#include <new>

namespace qarvo {

template <int (*End)(z_streamp)>
class ZlibStream {
 public:
  template <class Init>
  explicit ZlibStream(Init init) {
    if (init(&zs_) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibStream() { End(&zs_); }
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;
  z_stream& operator*() { return zs_; }

 private:
  z_stream zs_{};
};

}  // namespace qarvo
