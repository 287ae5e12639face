// Decoding one argument of a command from the request's JSON object, with the failure texts the
// page receives when the argument is missing, of the wrong form, or sent as a raw body; and the
// bound on how deep a request's JSON may nest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/host_request.h"

namespace qarvo {

// Every command's arguments fit in a handful of levels. Copying, printing and comparing JSON
// recurse once per level, so a deeper body is refused before any handler holds it.
inline constexpr std::size_t kMaxJsonDepth = 32;

// Whether `value` holds arrays and objects at most `limit` inside one another (a scalar nests 0
// deep). Walks without recursion, so any depth can be asked about.
bool nestsWithin(const nlohmann::json& value, std::size_t limit = kMaxJsonDepth);

struct ParsedJson {
  nlohmann::json value;  // discarded on failure
  std::string error;     // the parser's description, set on failure
};

// Parses JSON text that nests at most kMaxJsonDepth deep; deeper text fails like a syntax error.
ParsedJson parseJsonWithin(std::string_view text);

// The failure text for a body that nests too deep.
std::string tooDeepDescription();

template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // set when value is empty
};

std::string invalidArgs(std::string_view command, std::string_view key,
                        std::string_view description);

// The JSON of argument `key` inside the request (read in place, not copied), or the failure text.
Decoded<const nlohmann::json*> rawArgument(const HostRequest& request, std::string_view command,
                                           std::string_view key);

template <class T>
Decoded<T> argument(const HostRequest& request, std::string_view command, std::string_view key) {
  Decoded<const nlohmann::json*> raw = rawArgument(request, command, key);
  if (!raw.value) return {std::nullopt, raw.error};
  try {
    return {(*raw.value)->template get<T>(), {}};
  } catch (const nlohmann::json::exception& e) {
    return {std::nullopt, invalidArgs(command, key, e.what())};
  }
}

}  // namespace qarvo
