// One lock per file path, so that writes to the same file run one after another and the file is
// always exactly one of them.
#pragma once

#include <mutex>
#include <string>

namespace qarvo {

// Held for as long as the returned lock lives. The table keeps every path it has seen: only files
// the user chose in the save dialog are ever written, so it stays a handful of entries.
std::unique_lock<std::mutex> lockPath(const std::string& path);

}  // namespace qarvo
