// A body sent in pieces: what the first look at a request decides before the body is read, how the
// pieces become the one body the command sees, and what a body that is never completed leaves.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "bridge/admit_request.h"
#include "bridge/body_limits.h"
#include "services/file_service.h"
#include "test_request.h"

namespace qarvo {
namespace {

using namespace std::chrono_literals;

struct Fixture {
  ServiceStore store;
  Bridge bridge;
  BodyPieces pieces{1h};
  Fixture() {
    registerService(store, makeFileService(std::make_shared<FileScope>()));
    bridge = Bridge{test::kTestKey, nullptr, &store, test::kTestGuardToken};
  }
};

HostRequest piece(const std::string& id, std::size_t offset, std::size_t length,
                  std::size_t total) {
  HostRequest r = test::writeRequest("/tmp/x", {});
  r.headers["qarvo-body-id"] = id;
  r.headers["qarvo-body-total"] = std::to_string(total);
  r.headers["qarvo-body-offset"] = std::to_string(offset);
  r.headers["qarvo-body-length"] = std::to_string(length);
  return r;
}

HostRequest last(const std::string& id, std::size_t total) {
  HostRequest r = test::writeRequest("/tmp/x", {});
  r.headers["qarvo-body-id"] = id;
  r.headers["qarvo-body-total"] = std::to_string(total);
  return r;
}

// Sends `body` as the platform would: each piece read straight into its slot, in the order given.
HostAnswer send(Fixture& f, const std::string& id, const Bytes& body,
                const std::vector<std::pair<std::size_t, std::size_t>>& cuts) {
  for (auto [offset, length] : cuts) {
    RequestIntake in = admitRequest(f.bridge, f.pieces, piece(id, offset, length, body.size()));
    if (in.kind != RequestIntake::Kind::ReadInto) return in.answer;
    std::copy_n(body.begin() + std::ptrdiff_t(offset), length, in.into);
    HostAnswer a = in.filled(true);
    if (!a.ok) return a;
  }
  return HostAnswer::success(nullptr);
}

Bytes pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 7 + i / 251);
  return b;
}

TEST(BodyPieces, PiecesInAnyOrderBecomeTheOneBody) {
  Fixture f;
  const Bytes body = pattern(1000);
  ASSERT_TRUE(send(f, "ab12", body, {{600, 400}, {0, 1}, {1, 299}, {300, 300}}).ok);
  HostRequest r = last("ab12", body.size());
  EXPECT_EQ(attachPieces(f.pieces, r), std::nullopt);
  EXPECT_EQ(std::get<Bytes>(r.body), body);
  EXPECT_EQ(f.pieces.heldBytes(), 0u);
}

TEST(BodyPieces, AnIncompleteBodyFailsItsCommandAndIsReleased) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    bool shortRead;  // the last piece's request brought fewer bytes than it said
  };
  const Case cases[] = {
      {"a piece missing", {{0, 100}, {200, 800}}, false},
      {"no piece at all", {}, false},
      {"a piece cut short", {{0, 500}, {500, 500}}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    const Bytes body = pattern(1000);
    for (std::size_t i = 0; i < c.cuts.size(); ++i) {
      auto [offset, length] = c.cuts[i];
      RequestIntake in = admitRequest(f.bridge, f.pieces, piece("ff", offset, length, 1000));
      ASSERT_EQ(in.kind, RequestIntake::Kind::ReadInto) << c.what;
      const bool whole = !(c.shortRead && i + 1 == c.cuts.size());
      EXPECT_EQ(in.filled(whole).ok, whole) << c.what;
    }
    HostRequest r = last("ff", 1000);
    auto failure = attachPieces(f.pieces, r);
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->error, "a piece of the request body never arrived") << c.what;
    EXPECT_EQ(f.pieces.heldBytes(), 0u) << c.what;
  }
}

TEST(BodyPieces, PiecesThatDoNotFitTheirBodyAreRefusedBeforeTheyAreRead) {
  struct Case {
    const char* what;
    std::size_t offset, length, total;
    const char* expected;
  };
  const std::size_t piece64 = kMaxPieceBytes;
  const Case cases[] = {
      {"beyond the end", 900, 200, 1000, "a request body piece lies outside its body"},
      {"offset past the end", 1001, 1, 1000, "a request body piece lies outside its body"},
      {"empty", 0, 0, 1000, "a request body piece must hold 1 to 67108864 bytes"},
      {"too long", 0, piece64 + 1, piece64 + 1,
       "a request body piece must hold 1 to 67108864 bytes"},
      {"a body over the bound", 0, 1, kMaxBodyBytes + 1,
       "request body is larger than 335544320 bytes"},
  };
  for (const Case& c : cases) {
    Fixture f;
    RequestIntake in = admitRequest(f.bridge, f.pieces, piece("aa", c.offset, c.length, c.total));
    EXPECT_EQ(in.kind, RequestIntake::Kind::Answer) << c.what;
    EXPECT_EQ(in.answer.error, c.expected) << c.what;
    EXPECT_EQ(f.pieces.heldBytes(), 0u) << c.what;
  }
  Fixture f;
  ASSERT_EQ(admitRequest(f.bridge, f.pieces, piece("aa", 0, 600, 1000)).kind,
            RequestIntake::Kind::ReadInto);
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("aa", 500, 100, 1000)).answer.error,
            "request body pieces overlap");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("aa", 600, 100, 2000)).answer.error,
            "a request body piece names another total length");
  HostRequest bad = piece("not-hex", 0, 1, 1);
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, bad).answer.error, "invalid request body pieces");
}

TEST(BodyPieces, TheBoundOnAllBodiesHeldAtOnce) {
  Fixture f;
  const std::size_t total = kMaxBodyBytes;
  ASSERT_EQ(admitRequest(f.bridge, f.pieces, piece("01", 0, 1, total)).kind,
            RequestIntake::Kind::ReadInto);
  ASSERT_EQ(admitRequest(f.bridge, f.pieces, piece("02", 0, 1, total)).kind,
            RequestIntake::Kind::ReadInto);
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("03", 0, 1, total)).answer.error,
            "too many request bodies are being received at once");
  f.pieces.clear();
  EXPECT_EQ(f.pieces.heldBytes(), 0u);
}

TEST(BodyPieces, ABodyWhosePiecesStopComingIsReleased) {
  BodyPieces pieces(200ms);
  ServiceStore store;
  registerService(store, makeFileService(std::make_shared<FileScope>()));
  Bridge bridge{test::kTestKey, nullptr, &store, test::kTestGuardToken};
  RequestIntake in = admitRequest(bridge, pieces, piece("0a", 0, 10, 1 << 20));
  ASSERT_EQ(in.kind, RequestIntake::Kind::ReadInto);
  in.filled(true);
  EXPECT_EQ(pieces.heldBytes(), 1u << 20);
  for (int i = 0; i < 50 && pieces.heldBytes() != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pieces.heldBytes(), 0u);
  HostRequest r = last("0a", 1 << 20);
  EXPECT_TRUE(attachPieces(pieces, r));
}

// Everything decided on the headers alone: a wrong key is released unanswered and no body is
// read; refusals come before the body; JSON is bounded more tightly than raw bytes.
TEST(AdmitRequest, HeadersDecideBeforeTheBodyIsRead) {
  Fixture f;
  HostRequest wrongKey = piece("ab", 0, 10, 100);
  wrongKey.headers["qarvo-invoke-key"] = "not the key";
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, wrongKey).kind, RequestIntake::Kind::Drop);
  EXPECT_EQ(f.pieces.heldBytes(), 0u);

  HostRequest unknown = test::request("plugin:fs|remove_everything");
  RequestIntake refused = admitRequest(f.bridge, f.pieces, unknown);
  EXPECT_EQ(refused.kind, RequestIntake::Kind::Answer);
  EXPECT_EQ(refused.answer.error, "Command remove_everything not found");

  HostRequest raw = test::writeRequest("/tmp/x", {});
  RequestIntake bytes = admitRequest(f.bridge, f.pieces, raw);
  EXPECT_EQ(bytes.kind, RequestIntake::Kind::Read);
  EXPECT_EQ(bytes.limit, kMaxBodyBytes);
  raw.headers["content-type"] = "application/json";
  RequestIntake json = admitRequest(f.bridge, f.pieces, raw);
  EXPECT_EQ(json.limit, kMaxJsonBodyBytes);
  EXPECT_EQ(json.answer.error, "request body is larger than 8388608 bytes");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, last("ab", 100)).limit, 0u);
}

// A request without the body guard's mark, or with another one, may carry a body the web view
// cannot read: it is answered on its headers, whatever it is, and nothing of it is read or held.
TEST(AdmitRequest, OnlyWhatTheBodyGuardLetThroughIsRead) {
  Fixture f;
  const std::string refusal =
      "the host takes no request that its frame's body guard has not let through";
  for (const char* mark : {"", "klmnopqrstuvwxyz012", "klmnopqrstuvwxyz01234", "absent"}) {
    for (HostRequest r : {test::writeRequest("/tmp/x", {}), piece("ab", 0, 10, 100),
                          last("ab", 100), test::request("plugin:fs|remove_everything")}) {
      if (std::string(mark) == "absent") {
        r.headers.erase("qarvo-body-guard");
      } else {
        r.headers["qarvo-body-guard"] = mark;
      }
      RequestIntake in = admitRequest(f.bridge, f.pieces, r);
      EXPECT_EQ(in.kind, RequestIntake::Kind::Answer) << mark;
      EXPECT_EQ(in.answer.error, refusal) << mark;
    }
  }
  EXPECT_EQ(f.pieces.heldBytes(), 0u);
  // Still a request with the wrong key learns nothing, not even this.
  HostRequest wrongKey = test::writeRequest("/tmp/x", {});
  wrongKey.headers.erase("qarvo-body-guard");
  wrongKey.headers["qarvo-invoke-key"] = "not the key";
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, wrongKey).kind, RequestIntake::Kind::Drop);
}

}  // namespace
}  // namespace qarvo
