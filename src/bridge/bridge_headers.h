// The names the bridge's own fields travel under, on both paths, and the command that is never
// tested by the access policy.
#pragma once

#include <array>
#include <string_view>

namespace qarvo {

inline constexpr std::string_view kKeyHeader = "qarvo-invoke-key";
inline constexpr std::string_view kOriginHeader = "qarvo-origin";
inline constexpr std::string_view kCallbackHeader = "qarvo-callback";
inline constexpr std::string_view kErrorHeader = "qarvo-error";

// In the order a request is checked for them.
inline constexpr std::array<std::string_view, 4> kBridgeHeaders = {kKeyHeader, kOriginHeader,
                                                                   kCallbackHeader, kErrorHeader};

// The page channel's fetch command (the page collects queued channel data with it).
inline constexpr std::string_view kChannelService = "__qarvo_channel__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__qarvo_channel__|fetch";

// The script message handler of the message path.
inline constexpr std::string_view kMessageHandlerName = "qarvoIpc";

}  // namespace qarvo
