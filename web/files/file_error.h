// The failure raised inside the file conversion; its message is the exact text the page shows.
// It is caught where a conversion step ends and turned into a value there.
#pragma once

#include <stdexcept>
#include <string>

namespace qarvo {

// The message is kept whole beside what(): it may quote an entry's name, which can hold a NUL
// byte that would end what() early.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace qarvo
