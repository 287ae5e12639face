// The names the bridge's own fields travel under, on both paths. The page channel's names, which
// the access policy shares, come from config/page_channel.h.
#pragma once

#include <array>
#include <string_view>

#include "config/page_channel.h"

namespace qarvo {

inline constexpr std::string_view kKeyHeader = "qarvo-invoke-key";
inline constexpr std::string_view kOriginHeader = "qarvo-origin";
inline constexpr std::string_view kCallbackHeader = "qarvo-callback";
inline constexpr std::string_view kErrorHeader = "qarvo-error";

// Carried by a request of the ipc scheme only when its frame's body guard has let it through; the
// value is known to the guard's own code alone (see body_guard_script.h).
inline constexpr std::string_view kGuardHeader = "qarvo-body-guard";

// In the order a request is checked for them.
inline constexpr std::array<std::string_view, 4> kBridgeHeaders = {kKeyHeader, kOriginHeader,
                                                                   kCallbackHeader, kErrorHeader};

// The script message handler of the message path.
inline constexpr std::string_view kMessageHandlerName = "qarvoIpc";

}  // namespace qarvo
