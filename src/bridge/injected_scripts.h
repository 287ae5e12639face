// The scripts the shell injects into the page, as they stand in web/host, embedded at build time
// with their placeholders still in them.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

std::string_view bridgeScriptSource();
std::string_view bodyGuardScriptSource();

// Puts `json` where the script has the placeholder `name` written as a quoted string ("@NAME@"),
// every time: the script stays valid JavaScript with its placeholders in it.
inline void fillPlaceholder(std::string& script, std::string_view name, const std::string& json) {
  std::string quoted(name.size() + 2, '"');
  quoted.replace(1, name.size(), name);
  for (size_t at = script.find(quoted); at != std::string::npos; at = script.find(quoted, at)) {
    script.replace(at, quoted.size(), json);
    at += json.size();
  }
}

}  // namespace qarvo
