// Path patterns of the file scope: "*" any run of characters within one path component, "?" one
// character within a component, "[...]" one character of a class ("[!...]" negated), "\" takes the
// next character literally. A pattern matches the whole path. escapeGlob turns a path into the
// pattern that matches that path and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

std::string escapeGlob(std::string_view path);
bool globMatch(std::string_view pattern, std::string_view path);

}  // namespace qarvo
