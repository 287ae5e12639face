// A zlib stream that is ended on every way out of the code that uses it. `End` is inflateEnd or
// deflateEnd; the constructor runs the matching init on the stream, which fails only for want of
// memory (ready() tells).
#pragma once

#include <zlib.h>

namespace qarvo {

template <int (*End)(z_streamp)>
class ZlibStream {
 public:
  template <class Init>
  explicit ZlibStream(Init init) {
    ready_ = init(&zs_) == Z_OK;
  }
  ~ZlibStream() {
    if (ready_) End(&zs_);
  }
  bool ready() const { return ready_; }
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;
  z_stream& operator*() { return zs_; }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

}  // namespace qarvo
