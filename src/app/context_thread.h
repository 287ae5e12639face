// Runs the creation of the generated context on a thread of its own with an 8 MiB stack and waits
// for it. A failure on that thread ends the process with 101 at once.
#pragma once

#include <functional>

namespace qarvo {

inline constexpr unsigned long kContextStackBytes = 8ul * 1024 * 1024;

void runOnContextThread(const std::function<void()>& body);

}  // namespace qarvo
