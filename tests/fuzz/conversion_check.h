// The invariants of one whole-file conversion, shared by the file targets: a failure is one of
// the messages the page knows; a success re-opens, every part it changed or added is well-formed
// XML, every entry it did not convert is carried over byte for byte, and it converts again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarvo::fuzz {

void checkConversion(const std::vector<std::uint8_t>& source, const std::string& fileName,
                     const std::string& converterId);

// Whether `message` is one the file conversion may fail with.
bool knownFailure(const std::string& message);

}  // namespace qarvo::fuzz
