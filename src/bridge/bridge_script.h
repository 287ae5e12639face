// The start-up script of every page of the main web view: the host-presence flag and the bridge's
// invoke function, both read-only, with the run's key built in.
#pragma once

#include <string>

namespace qarvo {

std::string bridgeScript(const std::string& key);

}  // namespace qarvo
