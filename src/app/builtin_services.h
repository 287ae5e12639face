// The shell's built-in services. Each answers the commands that this platform makes cheap; every
// other command of theirs is answered as a command that the service does not have.
#pragma once

#include <vector>

#include "app/shell_context.h"
#include "core/service.h"

namespace qarvo {

// path, event, window, webview, app, resources, image, menu, in that order.
std::vector<Service> builtinServices(const ShellContext& context);

}  // namespace qarvo
