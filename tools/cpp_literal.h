// Bytes written as a C++ narrow string literal, split over lines.
#pragma once

#include <string>
#include <string_view>

namespace qarvo::tools {

std::string cppLiteral(std::string_view bytes, size_t lineWidth = 96);

}  // namespace qarvo::tools
