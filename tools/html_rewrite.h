// The one change the generator makes to a page: every inline style element gets the style-nonce
// placeholder as its one nonce (in place of a nonce it already had), and the text of every inline
// script element is collected for hashing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qarvo::tools {

struct RewrittenPage {
  std::string html;
  std::vector<std::string> inlineScripts;  // in document order, exactly as between the tags
};

RewrittenPage rewritePage(std::string_view html, std::string_view styleNoncePlaceholder);

}  // namespace qarvo::tools
