// The origins through which the web view reaches the shell. The asset protocol and the bridge's
// endpoint are named once here, because the content security policy, the serving code and the
// platform layer must all agree on them.
#pragma once

#include <string_view>

namespace qarvo {

// The page is served from this custom scheme; requests reach serving as "qarvo://localhost/<path>".
inline constexpr std::string_view kAssetScheme = "qarvo";
inline constexpr std::string_view kAssetOrigin = "qarvo://localhost";

// Host commands travel over this custom scheme ("ipc://localhost/<command>"); connect-src admits it
// as "ipc:" together with the endpoint's web origin below.
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcEndpointOrigin = "http://qarvo-ipc.localhost";

}  // namespace qarvo
