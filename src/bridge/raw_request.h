// A request as the web view delivered it, before anything of it is decoded or believed: the
// platform layer fills this in and hands it to the bridge, which answers it once through the
// reply.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/read_body.h"
#include "lib/host_request.h"

namespace qarvo {

struct RawRequest {
  enum class Path { Scheme, Message } path = Path::Scheme;
  std::string method;   // Scheme: the HTTP method
  std::string address;  // Scheme: the request's address, "ipc://localhost/plugin%3Afs%7Cwrite_file"
  std::vector<std::pair<std::string, std::string>> headers;  // Scheme, as sent
  BodyReader read;      // Scheme: the body; it may be read only while the bridge takes the request
  std::string message;  // Message: the script message as JSON text
  // From the web view itself, never from what the page writes.
  std::string pageUrl;
  std::string windowLabel;
  std::string webviewLabel;
};

struct RequestReply {
  enum class Kind {
    Release,    // no answer at all: a request without the bridge's key, or one the bridge drops
    Answer,     // `answer`
    Preflight,  // the scheme's preflight: allowed, with no body
  } kind = Kind::Release;
  HostAnswer answer;
};

// Called once for every request, from any thread.
using ReplyTo = std::function<void(RequestReply)>;

}  // namespace qarvo
