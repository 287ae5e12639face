// One request of the asset protocol turned into one response: the page's files from the embedded
// asset table, with the fallback chain, content types and, for pages, the completed policy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/embedded_asset_table.h"
#include "config/shell_config.h"

namespace qarvo {

struct ServedAsset {
  int status = 200;
  // "Access-Control-Allow-Origin", "Content-Type", "Content-Security-Policy" (the page's completed
  // policy, or the asset policy), then, for everything but the page, "X-Content-Type-Options".
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// `address` is the request's full address ("qarvo://localhost/fonts/x.ttf?v=1"); `windowOrigin`
// goes out as "Access-Control-Allow-Origin". Keeps no state; safe on any thread.
ServedAsset serveAsset(const EmbeddedAssetTable& table, const ShellConfig& config,
                       std::string_view address, std::string_view windowOrigin);

// The type a body is recognised as by its leading bytes, or empty when none is recognised.
std::string_view sniffContentType(std::span<const std::uint8_t> body);

}  // namespace qarvo
