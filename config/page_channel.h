// The page channel: the built-in service through which the page collects queued channel data. Its
// fetch command is named once here because two layers must agree on it: the access policy never
// tests it and the bridge lets it through without the policy's check.
#pragma once

#include <string_view>

namespace qarvo {

inline constexpr std::string_view kChannelService = "__qarvo_channel__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__qarvo_channel__|fetch";

}  // namespace qarvo
