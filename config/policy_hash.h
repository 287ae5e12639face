// One source expression that a served page's policy must list: the digest of a script (or style)
// that the page runs. Made by the asset-table generator, consumed by policy completion.
#pragma once

#include <string_view>

namespace qarvo {

enum class PolicyHashKind { script, style };

struct PolicyHash {
  PolicyHashKind kind = PolicyHashKind::script;
  std::string_view expression;  // "'sha256-<base64>'", 53 characters
};

}  // namespace qarvo
