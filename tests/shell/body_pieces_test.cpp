// A body sent in pieces: what the first look at a request decides before the body is read, how the
// pieces become the one body the command sees, and what a body that is never completed leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "bridge/admit_request.h"
#include "bridge/body_limits.h"
#include "bridge/read_body.h"
#include "services/file_service.h"
#include "temp_folder.h"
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

constexpr std::size_t kStreamed = std::size_t(-1);  // a piece of a body streamed: no total

HostRequest piece(const std::string& id, std::size_t offset, std::size_t length,
                  std::size_t total) {
  HostRequest r = test::writeRequest("/tmp/x", {});
  r.headers["qarvo-body-id"] = id;
  if (total != kStreamed) r.headers["qarvo-body-total"] = std::to_string(total);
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

HostRequest discard(const std::string& id) {
  HostRequest r = test::writeRequest("/tmp/x", {});
  r.headers["qarvo-body-id"] = id;
  r.headers["qarvo-body-discard"] = "1";
  return r;
}

// Sends `body` as the platform would: each piece read straight into its slot, in the order given.
HostAnswer send(Fixture& f, const std::string& id, const Bytes& body,
                const std::vector<std::pair<std::size_t, std::size_t>>& cuts,
                std::size_t total = 0) {
  for (auto [offset, length] : cuts) {
    RequestIntake in =
        admitRequest(f.bridge, f.pieces, piece(id, offset, length, total ? total : body.size()));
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

Bytes bytesOf(const RequestBody& body) {
  const auto& mapped = std::get<MappedBody>(body);
  return Bytes(mapped.bytes.begin(), mapped.bytes.end());
}

// The spools live in the user's temporary folder, and never under a name: at no moment does one
// show there, and every byte of a body counts against the bound until its command's request goes.
struct SpoolFolder {
  test::TempFolder folder;
  std::string before = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  SpoolFolder() { setenv("TMPDIR", folder.path.c_str(), 1); }
  ~SpoolFolder() {
    if (before.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", before.c_str(), 1);
    }
  }
  bool empty() const { return std::filesystem::is_empty(folder.path); }
};

TEST(BodyPieces, PiecesInAnyOrderBecomeTheOneBody) {
  SpoolFolder spool;
  for (std::size_t total : {std::size_t(1000), kStreamed}) {
    Fixture f;
    const Bytes body = pattern(1000);
    ASSERT_TRUE(send(f, "ab12", body, {{600, 400}, {0, 1}, {1, 299}, {300, 300}}, total).ok);
    EXPECT_TRUE(spool.empty());
    {
      HostRequest r = last("ab12", body.size());
      EXPECT_EQ(attachPieces(f.pieces, r), std::nullopt);
      EXPECT_EQ(bytesOf(r.body), body);
      EXPECT_EQ(f.pieces.heldBytes(), 1000u);
    }
    EXPECT_EQ(f.pieces.heldBytes(), 0u);
  }
  EXPECT_TRUE(spool.empty());
}

TEST(BodyPieces, ADiscardedBodyIsReleasedAndLaterPiecesStartAfresh) {
  SpoolFolder spool;
  Fixture f;
  const Bytes body = pattern(300);
  ASSERT_TRUE(send(f, "0b", body, {{0, 100}, {100, 100}}, kStreamed).ok);
  EXPECT_EQ(f.pieces.heldBytes(), 200u);
  EXPECT_TRUE(admitRequest(f.bridge, f.pieces, discard("0b")).answer.ok);
  EXPECT_TRUE(admitRequest(f.bridge, f.pieces, discard("0b")).answer.ok);
  EXPECT_EQ(f.pieces.heldBytes(), 0u);
  HostRequest r = last("0b", 200);
  EXPECT_TRUE(attachPieces(f.pieces, r));
  EXPECT_TRUE(spool.empty());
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
      {"a streamed body over the bound", kMaxBodyBytes - 10, 11, kStreamed,
       "request body is larger than 335544320 bytes"},
      {"a streamed piece far out", std::size_t(-5), 10, kStreamed,
       "request body is larger than 335544320 bytes"},
      {"an empty streamed piece", 0, 0, kStreamed,
       "a request body piece must hold 1 to 67108864 bytes"},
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
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("aa", 700, 100, kStreamed)).answer.error,
            "a request body piece names another total length");
  ASSERT_EQ(admitRequest(f.bridge, f.pieces, piece("bb", 0, 10, kStreamed)).kind,
            RequestIntake::Kind::ReadInto);
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("bb", 10, 10, 20)).answer.error,
            "a request body piece names another total length");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("bb", 5, 10, kStreamed)).answer.error,
            "request body pieces overlap");
  HostRequest bad = piece("not-hex", 0, 1, 1);
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, bad).answer.error, "invalid request body pieces");
  HostRequest badTotal = piece("cc", 0, 1, 1);
  badTotal.headers["qarvo-body-total"] = "1x";
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, badTotal).answer.error, "invalid request body pieces");
  HostRequest nothing = last("cc", 1);
  nothing.headers.erase("qarvo-body-total");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, nothing).answer.error, "invalid request body pieces");
}

// A streamed body is whole only when every byte its command counts has come: its pieces' end
// does not stand for what came (they may lie apart), and neither does a total below what came.
TEST(BodyPieces, AStreamedBodyMustHoldWhatItsCommandCounts) {
  const Bytes body = pattern(500);
  for (std::size_t total : {std::size_t(500), std::size_t(399), std::size_t(600), std::size_t(0)}) {
    Fixture f;
    ASSERT_TRUE(send(f, "0c", body, {{0, 100}, {200, 300}}, kStreamed).ok);
    HostRequest r = last("0c", total);
    auto failure = attachPieces(f.pieces, r);
    ASSERT_TRUE(failure) << total;
    EXPECT_EQ(failure->error, "a piece of the request body never arrived") << total;
    EXPECT_EQ(f.pieces.heldBytes(), 0u);
  }
}

// A converted file's pieces are streamed as they are made, each in a place of its own that leaves
// room for the largest piece: the gaps are closed up, in the order of the offsets. Pieces larger
// than the block the spool moves them by, and ones that need not move, included.
TEST(BodyPieces, AStreamedBodysGapsAreClosedUpInTheOrderOfItsPieces) {
  SpoolFolder spool;
  constexpr std::size_t kSlot = std::size_t{3} << 20;
  // offset → length, sent in the order of the rows
  const std::vector<std::pair<std::size_t, std::size_t>> cuts{
      {2 * kSlot, kSlot}, {0, kSlot}, {4 * kSlot, 10}, {kSlot, kSlot - 7}, {3 * kSlot, 1}};
  Fixture f;
  const Bytes layout = pattern(5 * kSlot);
  ASSERT_TRUE(send(f, "0d", layout, cuts, kStreamed).ok);
  auto ordered = cuts;
  std::sort(ordered.begin(), ordered.end());
  Bytes body;
  for (auto [offset, length] : ordered) {
    body.insert(body.end(), layout.begin() + std::ptrdiff_t(offset),
                layout.begin() + std::ptrdiff_t(offset + length));
  }
  HostRequest r = last("0d", body.size());
  ASSERT_EQ(attachPieces(f.pieces, r), std::nullopt);
  EXPECT_TRUE(bytesOf(r.body) == body);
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

  // Raw bodies being read and streamed pieces draw on the same bound.
  RequestIntake raw = admitRequest(f.bridge, f.pieces, test::writeRequest("/tmp/x", {}));
  ASSERT_EQ(raw.kind, RequestIntake::Kind::Read);
  ASSERT_TRUE(raw.reserve(kMaxHeldBodyBytes - 100));
  EXPECT_FALSE(raw.reserve(101));
  EXPECT_EQ(raw.busy.error, "too many request bodies are being received at once");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("04", 0, 101, kStreamed)).answer.error,
            "too many request bodies are being received at once");
  EXPECT_EQ(admitRequest(f.bridge, f.pieces, piece("04", 0, 100, kStreamed)).kind,
            RequestIntake::Kind::ReadInto);
  raw = {};
  EXPECT_EQ(f.pieces.heldBytes(), 100u);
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

  // A streamed body waits through the save dialog, however long the user stays in it.
  RequestIntake streamed = admitRequest(bridge, pieces, piece("0b", 0, 10, kStreamed));
  ASSERT_EQ(streamed.kind, RequestIntake::Kind::ReadInto);
  streamed.filled(true);
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(pieces.heldBytes(), 10u);
  HostRequest command = last("0b", 10);
  EXPECT_EQ(attachPieces(pieces, command), std::nullopt);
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

// A body in one request: taken in a block at a time, each granted under the bound first, a raw one
// to a spool; refused at once past its limit, when unreadable, or when the bound has no room.
TEST(ReadBody, OneRequestsBodyIsBoundedAsItIsTakenIn) {
  SpoolFolder spool;
  const Bytes body = pattern(3 << 20);
  auto reader = [](const Bytes& from, long failAt = -1) {
    return [&from, failAt, at = std::size_t(0)](std::uint8_t* into, std::size_t room) mutable {
      if (failAt >= 0 && at >= std::size_t(failAt)) return -1L;
      const std::size_t n = std::min({room, from.size() - at, std::size_t(100000)});
      std::copy_n(from.begin() + std::ptrdiff_t(at), n, into);
      at += n;
      return long(n);
    };
  };
  struct Case {
    const char* what;
    bool json;
    std::size_t limit;
    long failAt;
    std::size_t room;  // what the bound still allows
    const char* refused;
  };
  const Case cases[] = {
      {"raw, whole", false, 3 << 20, -1, kMaxHeldBodyBytes, nullptr},
      {"raw, one byte over its limit", false, (3 << 20) - 1, -1, kMaxHeldBodyBytes, "too large"},
      {"raw, unreadable half way", false, 3 << 20, 1 << 20, kMaxHeldBodyBytes, "too large"},
      {"raw, the bound full half way", false, 3 << 20, -1, 2 << 20, "busy"},
      {"JSON over its limit", true, 1 << 20, -1, kMaxHeldBodyBytes, "too large"},
      {"JSON, the bound full", true, 8 << 20, -1, 1 << 20, "busy"},
  };
  for (const Case& c : cases) {
    Fixture f;
    RequestIntake in = admitRequest(f.bridge, f.pieces, test::writeRequest("/tmp/x", {}));
    in.limit = c.limit;
    in.answer = HostAnswer::failure("too large");
    in.busy = HostAnswer::failure("busy");
    BodyBudget::Hold taken;
    ASSERT_TRUE(f.pieces.budget().grow(taken, kMaxHeldBodyBytes - c.room));
    auto got = readBody(reader(body, c.failAt), in, c.json);
    if (c.refused) {
      ASSERT_TRUE(std::holds_alternative<HostAnswer>(got)) << c.what;
      EXPECT_EQ(std::get<HostAnswer>(got).error, c.refused) << c.what;
    } else {
      ASSERT_TRUE(std::holds_alternative<RequestBody>(got)) << c.what;
      EXPECT_EQ(bytesOf(std::get<RequestBody>(got)), body) << c.what;
      EXPECT_TRUE(spool.empty()) << c.what;
    }
    taken = {};
    got = HostAnswer{};
    EXPECT_GE(f.pieces.heldBytes(), c.refused ? 0u : body.size()) << c.what;
    in = {};
    EXPECT_EQ(f.pieces.heldBytes(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace qarvo
