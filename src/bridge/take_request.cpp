#include "bridge/take_request.h"

#include <strings.h>

#include "bridge/admit_request.h"
#include "bridge/body_limits.h"
#include "bridge/bridge_messages.h"
#include "bridge/decode_request.h"
#include "config/origins.h"
#include "text/percent_decoding.h"

namespace qarvo {

namespace {

void answer(const ReplyTo& reply, HostAnswer a) {
  reply({RequestReply::Kind::Answer, std::move(a)});
}

void release(const ReplyTo& reply) { reply({RequestReply::Kind::Release, {}}); }

// Whether the request ends here: released (Drop) or answered (Answer); Run goes on.
bool ended(Dispatch::Kind kind, HostAnswer& a, const ReplyTo& reply) {
  if (kind == Dispatch::Kind::Drop) release(reply);
  if (kind == Dispatch::Kind::Answer) answer(reply, std::move(a));
  return kind != Dispatch::Kind::Run;
}

HostRequest fromTheWebView(const RawRequest& raw) {
  HostRequest host;
  host.pageUrl = raw.pageUrl;
  host.windowLabel = raw.windowLabel;
  host.webviewLabel = raw.webviewLabel;
  return host;
}

// The command is the address's path, percent-decoded: "plugin:fs|write_file".
std::string commandOf(const std::string& address) {
  const std::string prefix = std::string(kIpcScheme) + "://localhost/";
  std::string encoded = address.rfind(prefix, 0) == 0 ? address.substr(prefix.size()) : "";
  return percentDecode(encoded.substr(0, encoded.find_first_of("?#")));
}

// The command runs: answered at once, or its task on the workers (a task that waits for the user
// on a thread of its own). The task goes before the answer does: what it held of its body counts
// against the bound on bodies until then.
void run(BridgeHost& host, const Screening& screened, HostRequest request, ReplyTo reply) {
  Dispatch d = runScreened(screened, std::move(request));
  if (ended(d.kind, d.answer, reply)) return;
  if (host.closing) {
    release(reply);
    return;
  }
  auto task = [task = std::move(d.task), reply = std::move(reply)]() mutable {
    HostAnswer a = task();
    task = nullptr;
    answer(reply, std::move(a));
  };
  if (d.waitsForUser) {
    host.pool->postWaiting(std::move(task));
  } else {
    host.pool->post(std::move(task));
  }
}

void takeScheme(BridgeHost& host, RawRequest& raw, ReplyTo reply) {
  if (strcasecmp(raw.method.c_str(), "OPTIONS") == 0) {
    reply({RequestReply::Kind::Preflight, {}});
    return;
  }
  // The bridge only ever posts; nothing else is a command.
  if (strcasecmp(raw.method.c_str(), "POST") != 0) {
    release(reply);
    return;
  }
  HostRequest request = fromTheWebView(raw);
  request.commandKey = commandOf(raw.address);
  for (auto& [name, value] : raw.headers) addRequestHeader(request, name, std::move(value));

  Screening screened;
  RequestIntake intake = admitRequest(host.bridge, host.pieces, request, &screened);
  switch (intake.kind) {
    case RequestIntake::Kind::Drop:
      release(reply);
      return;
    case RequestIntake::Kind::Answer:
      answer(reply, std::move(intake.answer));
      return;
    case RequestIntake::Kind::ReadInto: {
      std::size_t filled = 0;
      bool failed = false;
      while (filled < intake.limit) {
        long n = raw.read(intake.into + filled, intake.limit - filled);
        if (n <= 0) {
          failed = n < 0;
          break;
        }
        filled += std::size_t(n);
      }
      std::uint8_t probe = 0;
      const bool more = filled == intake.limit && raw.read(&probe, 1) != 0;
      answer(reply, intake.filled(!failed && !more && filled == intake.limit));
      return;
    }
    case RequestIntake::Kind::Read:
      break;
  }
  const std::string* type = headerOf(request, "content-type");
  const bool json = type && type->rfind("application/json", 0) == 0;
  auto body = readBody(raw.read, intake, json);
  if (auto* refused = std::get_if<HostAnswer>(&body)) {
    answer(reply, std::move(*refused));
    return;
  }
  if (auto* bytes = std::get_if<Bytes>(&std::get<RequestBody>(body)); bytes && json) {
    setSchemeBody(request, std::move(*bytes));
  } else {
    request.body = std::move(std::get<RequestBody>(body));
  }
  request.bodyHold = std::move(intake.hold);
  // The command's own request of a body in pieces brings none: the pieces' body goes in its place.
  if (auto failure = attachPieces(host.pieces, request)) {
    answer(reply, std::move(*failure));
    return;
  }
  run(host, screened, std::move(request), std::move(reply));
}

// The message path carries no body guard's mark: its JSON is the whole request.
void takeMessage(BridgeHost& host, RawRequest& raw, ReplyTo reply) {
  HostRequest request = fromTheWebView(raw);
  // The message arrives whole; what is parsed of it is bounded like a JSON body of the scheme.
  if (raw.message.size() > kMaxJsonBodyBytes) {
    answer(reply, HostAnswer::failure(bodyTooLarge(kMaxJsonBodyBytes)));
    return;
  }
  decodeMessage(request, raw.message);
  raw.message = {};
  Screening screened = screenRequest(host.bridge, request);
  if (ended(screened.kind, screened.answer, reply)) return;
  if (auto failure = attachPieces(host.pieces, request)) {
    answer(reply, std::move(*failure));
    return;
  }
  run(host, screened, std::move(request), std::move(reply));
}

}  // namespace

void takeRequest(BridgeHost& host, RawRequest raw, ReplyTo reply) {
  if (host.closing) {
    release(reply);
    return;
  }
  if (raw.path == RawRequest::Path::Message) {
    takeMessage(host, raw, std::move(reply));
  } else {
    takeScheme(host, raw, std::move(reply));
  }
}

}  // namespace qarvo
