// The message of the converted-size bound, worded from the bound itself.
#include "files/xml/converted_size_limit.h"

namespace qarvo {

std::string tooLargeConvertedMessage() {
  return "This file grows to more than " + std::to_string(kMaxConvertedBytes >> 20) +
         " MB when converted, which is more than can be converted.";
}

}  // namespace qarvo
