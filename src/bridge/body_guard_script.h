// A start-up script for every frame of the main web view: request bodies that the web view cannot
// hand to the shell (a Blob, a File, form data, a stream, a Request object) never set out for the
// bridge's endpoint, and fail in the page instead. The web view reads such a body for a custom
// scheme through the blob store of the web process, which the host's side does not have: reading
// it there ends the program. The host cannot refuse such a request itself: its method, address and
// headers are those of the same bytes sent as an array buffer, and the one call that gives its body
// is the call that fails. So the refusal happens in the page, before the request is made, and the
// host reads the body only of a request that shows it came through a guard: the guard adds the
// `token` under kGuardHeader to what it lets through, and no page script can read it. A frame the
// web view starts without the guard (the empty document a new frame holds until its own loads, one
// written from a string) can still send, but what it sends is refused on its headers.
#pragma once

#include <string>

namespace qarvo {

std::string bodyGuardScript(const std::string& token);

}  // namespace qarvo
