#include "config/shell_config.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace qarvo {

Url parseUrl(std::string_view text) {
  auto fail = [&](const char* why) {
    return std::invalid_argument(std::string(why) + ": " + std::string(text));
  };
  size_t colon = text.find("://");
  if (colon == 0 || colon == std::string_view::npos) throw fail("relative URL without a base");
  Url url;
  for (char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      throw fail("invalid scheme");
    }
    url.scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  if (!std::isalpha(static_cast<unsigned char>(url.scheme[0]))) throw fail("invalid scheme");
  std::string_view rest = text.substr(colon + 3);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  size_t portAt = authority.rfind(':');
  if (portAt != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    std::string_view digits = authority.substr(portAt + 1);
    authority = authority.substr(0, portAt);
    if (!digits.empty()) {
      std::uint16_t port = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      if (ec != std::errc() || end != digits.data() + digits.size())
        throw fail("invalid port number");
      url.port = port;
    }
  }
  if (authority.empty()) throw fail("empty host");
  for (char c : authority) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '@' || c == '#' || c == '?') {
      throw fail("invalid domain character");
    }
    url.host.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  return url;
}

ShellConfig buildShellConfig() {
  ShellConfig c;
  c.productName = std::string(kProductName);
  c.version = std::string(kProductVersion);
  c.identifier = std::string(kIdentifier);
  c.windows = {mainWindowSettings()};
  c.contentSecurityPolicy = std::string(kContentSecurityPolicy);
  c.devServerUrl = parseUrl(kDevServerAddress);
  c.frontendDir = "../out";
  c.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                   "icons/icon.icns", "icons/icon.ico"};
  return c;
}

}  // namespace qarvo
