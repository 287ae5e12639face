// The content security policy every HTML page is served under: the configured text, the nonce
// placeholders the asset-table generator writes into pages, and which directives may be
// completed. The completion itself runs in the shell (src/serve/policy_completion.h).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/origins.h"

namespace qarvo {

// 'wasm-unsafe-eval' lets the web view compile the engine's WebAssembly; it allows no eval of
// JavaScript text. worker-src names the file conversion's worker, a script of the page's own.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self'; "
    "worker-src 'self'; connect-src ipc: http://qarvo-ipc.localhost";
static_assert(kContentSecurityPolicy.ends_with(kIpcEndpointOrigin));

// Every response of the asset scheme that is not the page itself: served as a document (framed by
// page script, say), it may run no script, load nothing and open no connection, and it is an
// origin of its own.
inline constexpr std::string_view kAssetPolicy = "default-src 'none'; sandbox";

// Written as the value of a nonce attribute; each occurrence is replaced by a fresh nonce when the
// page is served. The generator puts the style token on every inline style element.
inline constexpr std::string_view kScriptNoncePlaceholder = "__QARVO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__QARVO_STYLE_NONCE__";

// true forbids every completion; a list forbids completing the directives it names.
using DisablePolicyCompletion = std::variant<bool, std::vector<std::string>>;

}  // namespace qarvo
