// The write command's optional `options` header: how the file is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qarvo {

struct WriteFileOptions {
  bool append = false;
  bool create = true;
  bool createNew = false;
  std::optional<std::uint32_t> mode;
  std::optional<std::string> baseDir;
};

struct OptionsFailure {
  std::string text;
};

// Absent, empty, "undefined" and "null" all mean no options (nullopt).
std::variant<std::optional<WriteFileOptions>, OptionsFailure> parseWriteFileOptions(
    const std::string* header);

// The folder that a `baseDir` identifier names, or nullopt for an identifier this shell does not
// know.
std::optional<std::string> baseDirectory(std::string_view id);

}  // namespace qarvo
