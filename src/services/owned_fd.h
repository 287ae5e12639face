// A file descriptor that closes itself, for the file write and the putting back of saves.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace qarvo {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The one close whose failure counts: it may report a write the system deferred.
  int close() {
    int code = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return code;
  }

 private:
  int fd_;
};

}  // namespace qarvo
