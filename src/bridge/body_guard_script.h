// A start-up script for every frame of the main web view: request bodies that the web view cannot
// hand to the shell (a Blob, a File, form data, a stream, a Request object) never set out for the
// bridge's endpoint, and fail in the page instead. The web view reads such a body for a custom
// scheme through the blob store of the web process, which the host's side does not have: reading
// it there ends the program.
#pragma once

#include <string>

namespace qarvo {

std::string bodyGuardScript();

}  // namespace qarvo
