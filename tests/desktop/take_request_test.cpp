// The whole way of a request as the web view delivers it, through the bridge to its one reply:
// the method, the headers, the body (raw, JSON or in pieces) and the command, on both paths.
#include "bridge/take_request.h"

#include <gtest/gtest.h>

#include <future>

#include "bridge/body_limits.h"
#include "services/file_service.h"
#include "temp_folder.h"
#include "test_request.h"

namespace qarvo {
namespace {

// The file service shares scope with the test, so files allowed through allowChosenFile can be
// written by requests. Pieces of a body are held for an hour, long enough never to expire during a
// test.
struct Host {
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  ServiceStore store;
  WorkerPool pool{2};
  BridgeHost bridge{{}, BodyPieces{std::chrono::hours(1)}, &pool};
  test::TempFolder folder;
  Host() {
    registerService(store, makeFileService(scope));
    bridge.bridge = Bridge{test::kTestKey, nullptr, &store, test::kTestGuardToken};
  }

  // Takes the request and waits for its one reply.
  RequestReply take(RawRequest raw) {
    auto replies = std::make_shared<std::vector<RequestReply>>();
    std::promise<void> done;
    auto settled = done.get_future();
    takeRequest(bridge, std::move(raw), [replies, &done](RequestReply r) {
      replies->push_back(std::move(r));
      done.set_value();
    });
    settled.wait();
    EXPECT_EQ(replies->size(), 1u);
    return replies->front();
  }
};

// How often a request's body was asked for: for a body the guard never saw, asking ends the
// program.
int bodyReads = 0;

RawRequest scheme(const std::string& command, const std::string& body,
                  std::map<std::string, std::string> extra = {}) {
  HostRequest base = test::request(command);
  RawRequest raw;
  raw.method = "POST";
  raw.address = "ipc://localhost/" + command;
  for (auto& [name, value] : base.headers) raw.headers.emplace_back(name, value);
  for (auto& [name, value] : extra) raw.headers.emplace_back(name, value);
  raw.pageUrl = base.pageUrl;
  raw.windowLabel = raw.webviewLabel = "main";
  raw.read = [body, at = std::size_t(0)](std::uint8_t* into, std::size_t room) mutable {
    ++bodyReads;
    const std::size_t n = std::min(room, body.size() - at);
    std::copy_n(body.data() + at, n, into);
    at += n;
    return long(n);
  };
  return raw;
}

TEST(TakeRequest, EveryRequestGetsOneReplyFromTheWholeSequence) {
  Host host;
  const std::string chosen = host.folder / "chosen.txt";
  ASSERT_EQ(allowChosenFile(*host.scope, chosen), std::nullopt);
  struct Case {
    const char* what;
    RawRequest raw;
    RequestReply::Kind kind;
    const char* error;  // nullptr: a success
  };
  // The method is in lower case and is still expected to be answered as a preflight.
  RawRequest preflight = scheme("plugin:fs|write_file", "");
  preflight.method = "options";
  RawRequest get = scheme("plugin:fs|write_file", "");
  get.method = "GET";
  RawRequest wrongKey = scheme("plugin:fs|write_file", "x");
  wrongKey.headers.emplace_back("QARVO-INVOKE-KEY", "not the key");
  // Appends a wrong key and drops the first header that the base request carried.
  wrongKey.headers.erase(wrongKey.headers.begin());
  RawRequest unguarded = scheme("plugin:fs|write_file", "x", {{"path", chosen}});
  std::erase_if(unguarded.headers, [](auto& h) { return h.first == "qarvo-body-guard"; });
  RawRequest message;
  message.path = RawRequest::Path::Message;
  // The expected error names 8388608, so this message is one byte over kMaxJsonBodyBytes.
  message.message = std::string(kMaxJsonBodyBytes + 1, ' ');
  std::vector<Case> cases;
  cases.push_back({"a preflight", std::move(preflight), RequestReply::Kind::Preflight, nullptr});
  cases.push_back({"not a POST", std::move(get), RequestReply::Kind::Release, nullptr});
  cases.push_back({"the wrong key", std::move(wrongKey), RequestReply::Kind::Release, nullptr});
  cases.push_back({"no body guard's mark", std::move(unguarded), RequestReply::Kind::Answer,
                   "the host takes no request that its frame's body guard has not let through"});
  cases.push_back({"no such command", scheme("plugin:fs|remove_all", "x"),
                   RequestReply::Kind::Answer, "Command remove_all not found"});
  cases.push_back({"a message too large", std::move(message), RequestReply::Kind::Answer,
                   "request body is larger than 8388608 bytes"});
  // %7C and %2F are percent-encoded | and /; the expected error shows the path is decoded before
  // the scope check.
  cases.push_back({"a path nobody chose",
                   scheme("plugin:fs%7Cwrite_file", "x", {{"path", "%2Fnowhere"}}),
                   RequestReply::Kind::Answer, "forbidden path: /nowhere"});
  cases.push_back({"a raw write", scheme("plugin:fs%7Cwrite_file", "raw body", {{"path", chosen}}),
                   RequestReply::Kind::Answer, nullptr});
  for (Case& c : cases) {
    bodyReads = 0;
    const std::string what = c.what;
    // Only these two cases get far enough to need their body; every other case must be refused
    // without a single read.
    const bool refusedOnHeaders = what != "a raw write" && what != "a path nobody chose";
    RequestReply reply = host.take(std::move(c.raw));
    EXPECT_EQ(reply.kind, c.kind) << c.what;
    if (refusedOnHeaders) {
      EXPECT_EQ(bodyReads, 0) << c.what;
    }
    // Only Answer replies carry an answer; preflights and releases are checked by kind alone.
    if (c.kind != RequestReply::Kind::Answer) continue;
    EXPECT_EQ(reply.answer.ok, c.error == nullptr) << c.what;
    if (c.error) {
      EXPECT_EQ(reply.answer.error, c.error) << c.what;
    }
  }
  // Only the raw write reached the chosen file.
  EXPECT_EQ(test::readAll(chosen), "raw body");
  EXPECT_EQ(host.bridge.pieces.heldBytes(), 0u);
}

TEST(TakeRequest, AStreamedBodyIsPlacedByItsCommandAndReleased) {
  Host host;
  const std::string chosen = host.folder / "streamed.txt";
  ASSERT_EQ(allowChosenFile(*host.scope, chosen), std::nullopt);
  auto piece = [](std::size_t offset, const std::string& bytes) {
    return scheme("plugin:fs|write_file", bytes,
                  {{"qarvo-body-id", "abc"},
                   {"qarvo-body-offset", std::to_string(offset)},
                   {"qarvo-body-length", std::to_string(bytes.size())}});
  };
  // Pieces may arrive out of order: bytes 6–10 are taken before bytes 0–5.
  EXPECT_TRUE(host.take(piece(6, "world")).answer.ok);
  EXPECT_TRUE(host.take(piece(0, "hello ")).answer.ok);
  // Bytes 3–4 fall inside the piece already held at 0–5, so this piece is refused and not held.
  EXPECT_EQ(host.take(piece(3, "xx")).answer.error, "request body pieces overlap");
  EXPECT_EQ(host.take(piece(11, "longer than it says")).kind, RequestReply::Kind::Answer);
  // 6 + 5 bytes of "hello world" plus the 19-byte piece at offset 11: 30 bytes held.
  EXPECT_EQ(host.bridge.pieces.heldBytes(), 11u + 19u);
  RequestReply placed =
      host.take(scheme("plugin:fs|write_file", "",
                       {{"qarvo-body-id", "abc"}, {"qarvo-body-total", "30"}, {"path", chosen}}));
  EXPECT_TRUE(placed.answer.ok) << placed.answer.error;
  EXPECT_EQ(test::readAll(chosen), "hello worldlonger than it says");
  // The pool is joined before the check, so any work still running on its workers has ended.
  host.pool.join();
  EXPECT_EQ(host.bridge.pieces.heldBytes(), 0u);
}

}  // namespace
}  // namespace qarvo
