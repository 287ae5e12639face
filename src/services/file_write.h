// Writing the bytes of a file write once its path has passed the scope test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "services/write_file_options.h"

namespace qarvo {

// Writes the file in place, so it keeps its owner, group, mode and every hard link, and a folder
// that takes no new names (sticky, shared, immutable) is no obstacle. Room for the new contents is
// reserved before any old byte is touched: a full disk or a quota fails with the old contents whole
// (on file systems that can reserve), a failed append is cut back, and a file this call created is
// removed again. A text is the failure the page receives ("failed to open file at path: …" or
// "failed to write bytes to file at path: …"); nullopt means every byte is in the file.
std::optional<std::string> writeFileBytes(const std::string& path,
                                          std::span<const std::uint8_t> bytes,
                                          const std::optional<WriteFileOptions>& options);

}  // namespace qarvo
