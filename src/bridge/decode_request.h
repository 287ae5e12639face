// How the two transports of the bridge become a HostRequest, apart from the web view that carries
// them: the ipc scheme's headers and body, and the script message's JSON text. The window and page
// come from the web view, which the page cannot name.
#pragma once

#include <string>
#include <string_view>

#include "lib/host_request.h"

namespace qarvo {

// A header as the scheme delivers it; names are kept in lower case.
void addRequestHeader(HostRequest& request, std::string_view name, std::string value);

// The scheme's body: JSON only when the request says so and it parses, the raw bytes otherwise.
void setSchemeBody(HostRequest& request, Bytes body);

// The script message {"cmd", "headers", "payload"}. The parser and the value's destruction do not
// recurse; printing does, so a header value deeper than any command needs is dropped, and the
// payload is moved, never copied: the dispatch refuses one that nests too deep with its answer.
void decodeMessage(HostRequest& request, std::string_view json);

}  // namespace qarvo
