// Writing the bytes of a file write once its path has passed the scope test.
#pragma once

#include <optional>
#include <string>

#include "lib/host_request.h"
#include "services/write_file_options.h"

namespace qarvo {

// A text is the failure the page receives ("failed to open file at path: …" or "failed to write
// bytes to file at path: …"); nullopt means every byte is on disk.
std::optional<std::string> writeFileBytes(const std::string& path, const Bytes& bytes,
                                          const std::optional<WriteFileOptions>& options);

}  // namespace qarvo
