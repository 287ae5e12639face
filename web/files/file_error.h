// The failure raised inside the file conversion; its message is the exact text the page shows.
// It is caught where a conversion step ends and turned into a value there.
#pragma once

#include <stdexcept>
#include <string>

namespace qarvo {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qarvo
