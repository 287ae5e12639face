// The one way out for a fault of the build itself.
#include "engine/result.h"

#include <cstdio>
#include <cstdlib>

namespace qarvo {

void builtInTableFault(const std::string& message) {
  std::fprintf(stderr, "built-in table fault: %s\n", message.c_str());
  std::abort();
}

}  // namespace qarvo
