// The checks a host command passes before any service sees it, in their order, and the key.
#include <gtest/gtest.h>

#include "bridge/body_guard_script.h"
#include "bridge/bridge_key.h"
#include "bridge/bridge_script.h"
#include "bridge/dispatch_request.h"
#include "lib/command_args.h"
#include "nested_json.h"
#include "services/dialog_service.h"
#include "services/file_service.h"
#include "temp_folder.h"
#include "test_request.h"

namespace qarvo {
namespace {

using test::request;

// A service with only its name set, and no commands or initialiser, for tests that need nothing
// more.
Service named(std::string name) {
  Service s;
  s.name = std::move(name);
  return s;
}

TEST(BridgeKey, FourWordsOfFiveBase85Digits) {
  // The Z85 reference vector, twice.
  std::array<std::uint8_t, 16> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                        0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // Sixteen bytes become twenty characters, five per four-byte word, so a repeated input gives a
  // repeated output.
  EXPECT_EQ(z85Key(bytes), "HelloWorldHelloWorld");
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  // All four words are equal, so the same five digits appear four times.
  EXPECT_EQ(z85Key(ones), "%nSc0%nSc0%nSc0%nSc0");
  // Two fresh keys must have the full length and must differ, so key generation is not fixed.
  std::string a = makeBridgeKey(), b = makeBridgeKey();
  EXPECT_EQ(a.size(), 20u);
  EXPECT_NE(a, b);
}

TEST(InjectedScripts, EveryPlaceholderIsFilled) {
  const std::string bridge = bridgeScript("HelloWorldHelloWorld");
  const std::string guard = bodyGuardScript("the-token");
  for (const std::string* script : {&bridge, &guard}) {
    // After filling, neither script may still hold a quoted "@" marker. The key and the token must
    // appear as string constants.
    EXPECT_EQ(script->find("\"@"), std::string::npos) << *script;
  }
  EXPECT_NE(bridge.find("const KEY = \"HelloWorldHelloWorld\";"), std::string::npos);
  EXPECT_NE(guard.find("const TOKEN = \"the-token\";"), std::string::npos);
}

TEST(ServiceStore, SameNameReplacesAndMovesToTheEnd) {
  ServiceStore store;
  // Registering "dialog" a second time leaves one entry, moved after the others.
  for (const char* name : {"dialog", "fs", "path", "dialog"}) registerService(store, named(name));
  EXPECT_EQ(serviceNames(store), (std::vector<std::string>{"fs", "path", "dialog"}));
}

TEST(ServiceStore, InitialisationStopsAtTheFirstFailure) {
  ServiceStore store;
  std::vector<std::string> ran;
  auto step = [&](std::string name, bool fails) {
    Service s = named(name);
    s.initialise = [&ran, name, fails]() -> std::optional<std::string> {
      ran.push_back(name);
      if (fails) return name + " failed";
      return std::nullopt;
    };
    registerService(store, s);
  };
  step("a", false);
  step("b", true);
  step("c", false);
  // Initialisers run in registration order. The first failure's text is returned, and "c" is never
  // run.
  EXPECT_EQ(initialiseServices(store), "b failed");
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

// Sets up a write command that runs on the worker pool and a reject command answered at once, both
// counted in serviceCalls, plus the channel fetch. It also sets a policy that logs every command
// it is asked about and refuses any window other than "main" as well as read_file.
struct Fixture {
  ServiceStore store;
  int serviceCalls = 0;
  std::vector<std::string> checked;
  Bridge bridge;

  Fixture() {
    Service fs = named("fs");
    fs.commands["write_file"] = [this](const HostRequest&) {
      ++serviceCalls;
      return runTask([] { return HostAnswer::success(nullptr); });
    };
    fs.commands["reject"] = [this](const HostRequest&) {
      ++serviceCalls;
      return answerNow(HostAnswer::failure("decoding failed"));
    };
    registerService(store, fs);
    Service channel = named(std::string(kChannelService));
    channel.commands["fetch"] = [](const HostRequest&) {
      return runTask([] { return HostAnswer::success("queued"); });
    };
    registerService(store, channel);
    bridge.key = test::kTestKey;
    bridge.store = &store;
    bridge.check = [this](const HostRequest& r) -> std::optional<std::string> {
      checked.push_back(r.commandKey);
      if (r.windowLabel != "main" || r.commandKey == "plugin:fs|read_file") {
        return "Command " + r.commandKey + " not allowed by ACL";
      }
      return std::nullopt;
    };
  }
};

TEST(DispatchRequest, EachMissingBridgeFieldIsNamed) {
  // Each bridge header is removed in turn. Each removal is answered by name, and the policy is
  // never consulted, so the header checks come first.
  for (std::string_view field : kBridgeHeaders) {
    Fixture f;
    HostRequest r = request("plugin:fs|write_file");
    r.headers.erase(std::string(field));
    Dispatch d = dispatchRequest(f.bridge, r);
    EXPECT_EQ(d.kind, Dispatch::Kind::Answer) << field;
    EXPECT_EQ(d.answer.error, "missing " + std::string(field) + " header");
    EXPECT_TRUE(f.checked.empty());
  }
}

TEST(DispatchRequest, WrongKeyGetsNoAnswerAndReachesNothing) {
  for (const char* key : {"", "0123456789abcdefghiJ", "0123456789abcdefghij "}) {
    Fixture f;
    HostRequest r = request("plugin:fs|write_file");
    r.headers[std::string(kKeyHeader)] = key;
    // A wrong key gets no answer at all. Neither the policy nor any service runs for it.
    EXPECT_EQ(dispatchRequest(f.bridge, r).kind, Dispatch::Kind::Drop) << key;
    EXPECT_TRUE(f.checked.empty());
    EXPECT_EQ(f.serviceCalls, 0);
  }
}

TEST(DispatchRequest, AnswersInOrderOfTheChecks) {
  struct Case {
    const char* command;
    const char* window;
    const char* expected;  // nullptr: runs on the worker pool
  };
  // Listed in the order the checks run: policy with a case-sensitive window label, then the
  // service lookup, the command lookup, the handler's own answer, and a command with no plugin
  // prefix.
  const Case cases[] = {
      {"plugin:fs|write_file", "main", nullptr},
      {"plugin:fs|write_file", "Main", "Command plugin:fs|write_file not allowed by ACL"},
      {"plugin:fs|read_file", "main", "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:tray|new", "main", "plugin tray not found"},
      {"plugin:fs|open", "main", "Command open not found"},
      {"plugin:fs|reject", "main", "decoding failed"},
      {"greet", "main", "Command greet not found"},
      // The channel fetch is never put to the access policy.
      {"plugin:__qarvo_channel__|fetch", "other", nullptr},
  };
  for (const Case& c : cases) {
    Fixture f;
    HostRequest r = request(c.command);
    r.windowLabel = c.window;
    Dispatch d = dispatchRequest(f.bridge, r);
    if (c.expected) {
      EXPECT_EQ(d.kind, Dispatch::Kind::Answer) << c.command;
      EXPECT_FALSE(d.answer.ok);
      EXPECT_EQ(d.answer.error, c.expected);
    } else {
      ASSERT_EQ(d.kind, Dispatch::Kind::Run) << c.command;
      EXPECT_TRUE(d.task().ok);
    }
    // Only policy refusals must leave the services untouched. The reject case does reach its
    // handler.
    bool refusedByPolicy = c.expected && std::string(c.expected).find("ACL") != std::string::npos;
    if (refusedByPolicy) {
      EXPECT_EQ(f.serviceCalls, 0) << c.command;
    }
    // The policy is consulted for every command, including unknown services and commands, except
    // the channel fetch.
    EXPECT_EQ(f.checked.empty(), std::string(c.command) == "plugin:__qarvo_channel__|fetch");
  }
}

// The real services copy and print their arguments; a body of any depth or shape must come back
// as an answer, never end the process.
TEST(DispatchRequest, ABodyNestedTooDeepIsRefusedBeforeAnyHandler) {
  // Uses the real dialog and file services sharing one scope. The dialog callback only counts
  // calls, and "path" copies the whole request into its task.
  ServiceStore store;
  auto scope = std::make_shared<FileScope>();
  int dialogs = 0;
  registerService(store, makeDialogService(
                             [&](const platform::SaveDialogPlan&) {
                               ++dialogs;
                               return std::optional<std::string>();
                             },
                             scope));
  registerService(store, makeFileService(scope));
  Service copying = named("path");
  copying.commands["join"] = [](const HostRequest& r) {
    return runTask([r] { return HostAnswer::success(r.body.index()); });
  };
  registerService(store, copying);
  Bridge bridge{test::kTestKey, nullptr, &store, test::kTestGuardToken};

  struct Case {
    const char* command;
    std::string before, after;  // around the nested part
  };
  // Places the nested part in path join's paths, in the dialog's filters, after a valid byte in
  // write content, and as the whole body.
  const Case shapes[] = {
      {"plugin:path|join", "{\"paths\":", "}"},
      {"plugin:dialog|save", "{\"options\":{\"filters\":", "}}"},
      {"plugin:fs|write_file", "[65,", "]"},
      {"plugin:fs|write_file", "", ""},
  };
  for (const Case& c : shapes) {
    for (bool objects : {false, true}) {
      for (size_t levels : {size_t(8), size_t(300000)}) {
        HostRequest r = request(c.command);
        // Each shape is built with arrays or objects, nested 8 deep and 300000 deep.
        r.body = nlohmann::json::parse(c.before + test::nestedJson(levels, objects) + c.after);
        r.headers["path"] = "/nowhere/a.txt";
        // Depth alone decides: too deep exactly when the level count exceeds kMaxJsonDepth.
        const bool tooDeep = !nestsWithin(std::get<nlohmann::json>(r.body));
        EXPECT_EQ(tooDeep, levels > kMaxJsonDepth);
        Dispatch d = dispatchRequest(bridge, std::move(r));
        ASSERT_NE(d.kind, Dispatch::Kind::Drop);
        // The test runs tasks in place, so an answer of either kind can be inspected.
        HostAnswer answer = d.kind == Dispatch::Kind::Run ? d.task() : d.answer;
        // The depth description appears exactly for the deep bodies, whatever service they were
        // sent to.
        EXPECT_EQ(answer.error.ends_with("`: " + tooDeepDescription()), tooDeep)
            << c.command << " " << levels << ": " << answer.error;
      }
    }
  }
  // No case, shallow or deep, reaches the dialog callback.
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace qarvo

namespace qarvo {
namespace {

// Nothing a request asks for may sit on the worker pool waiting: a write to a file nobody chose is
// answered before its body waits for anything, and a dialog keeps its waiting off the pool.
TEST(DispatchRequest, WhatWouldWaitIsAnsweredOrKeptOffThePool) {
  // The file and dialog services share one scope. The dialog callback returns no path, as if
  // cancelled.
  auto scope = std::make_shared<FileScope>();
  ServiceStore store;
  registerService(store, makeFileService(scope));
  registerService(store, makeDialogService(
                             [](const platform::SaveDialogPlan&) { return std::nullopt; }, scope));
  Bridge bridge{test::kTestKey, nullptr, &store, test::kTestGuardToken};
  test::TempFolder folder;
  const std::string chosen = folder / "chosen.txt";
  // A nullopt result means the chosen file was added to the scope.
  ASSERT_EQ(allowChosenFile(*scope, chosen), std::nullopt);

  // A file outside the scope is refused on the dispatching thread, before any task is queued.
  Dispatch refused = dispatchRequest(bridge, test::writeRequest(folder / "other.txt", {1, 2}));
  EXPECT_EQ(refused.kind, Dispatch::Kind::Answer);
  EXPECT_EQ(refused.answer.error, "forbidden path: " + (folder / "other.txt"));
  Dispatch write = dispatchRequest(bridge, test::writeRequest(chosen, {1, 2}));
  EXPECT_EQ(write.kind, Dispatch::Kind::Run);
  // An allowed write runs on the pool but is not marked as waiting for the user.
  EXPECT_FALSE(write.waitsForUser);
  Dispatch save = dispatchRequest(
      bridge,
      request("plugin:dialog|save", nlohmann::json{{"options", {{"defaultPath", "a.txt"}}}}));
  EXPECT_EQ(save.kind, Dispatch::Kind::Run);
  // The save dialog is marked as waiting for the user, so its wait is kept off the worker pool.
  EXPECT_TRUE(save.waitsForUser);
}

}  // namespace
}  // namespace qarvo
