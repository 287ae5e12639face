// The shell's request decoding and dispatch on arbitrary bodies and headers. The first byte says
// which transport delivered the request (the ipc scheme: command, header lines and body apart by
// 0xFF; or the script message: one JSON text), whether the bridge's own headers are filled in
// when missing, and whether the page is the program's own. The request is decoded the way the
// platform layer decodes it, dispatched through the real access check to the real dialog and file
// services, and run. Nothing may crash, every answer must serialise, and no file may change
// anywhere but at the file the (scripted) save dialog chose.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "access/access_policy.h"
#include "bridge/bridge_headers.h"
#include "bridge/decode_request.h"
#include "bridge/dispatch_request.h"
#include "fuzz_input.h"
#include "lib/app_context.h"
#include "lib/service_store.h"
#include "services/dialog_service.h"
#include "services/file_scope.h"
#include "services/file_service.h"
#include "services/write_path.h"

namespace {

using namespace qarvo;
namespace fs = std::filesystem;
using fuzz::require;

constexpr const char* kKey = "0123456789abcdefghij";

struct Harness {
  fs::path root;    // everything the target may touch lives here
  fs::path chosen;  // the one file the save dialog hands out
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  ServiceStore store;
  std::unique_ptr<LockedAccessAuthority> authority;
  Bridge bridge;

  Harness() {
    std::string pattern = (fs::temp_directory_path() / "qarvo-fuzz-shell-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
    root = pattern;
    fs::create_directories(root / "cwd" / "folder");
    // In the working folder, so that a request can name it as "saved.docx" without knowing
    // where the temporary folder is; relative paths in requests land inside it too.
    chosen = root / "cwd" / "saved.docx";
    std::ofstream(chosen) << "old";
    fs::current_path(root / "cwd");
    registerService(
        store, makeDialogService(
                   [this](const platform::SaveDialogPlan&) { return chosen.string(); }, scope));
    registerService(store, makeFileService(scope));
    AppContext context = createAppContext(EmbeddedAssetTable{});
    authority = std::make_unique<LockedAccessAuthority>(std::move(context.accessAuthority));
    bridge.key = kKey;
    bridge.store = &store;
    bridge.check = [this](const HostRequest& r) -> std::optional<std::string> {
      AccessDecision d =
          authority->check(r.commandKey, r.windowLabel, r.webviewLabel, callerOriginOf(r.pageUrl));
      if (d.passes()) return std::nullopt;
      return d.refusal;
    };
  }
  ~Harness() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// As the ipc scheme delivers it: the body is JSON only when it says so and parses.
void decodeSchemeRequest(std::string_view data, HostRequest& request) {
  auto fields = fuzz::splitFields(data, 3);
  request.commandKey = std::string(fields[0]);
  std::string_view lines = fields[1];
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      addRequestHeader(request, line.substr(0, colon), std::string(line.substr(colon + 1)));
    }
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  setSchemeBody(request, Bytes(fields[2].begin(), fields[2].end()));
}

// Every regular file under the temporary folder with its size and time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(
    const fs::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_symlink() || !it->is_regular_file()) {
      files[it->path().string()] = {0, {}};
      continue;
    }
    files[it->path().string()] = {it->file_size(), it->last_write_time()};
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest = fuzz::asText(data + 1, size - 1);

  {
    std::scoped_lock guard(h.scope->allowedLock);
    h.scope->allowed.clear();
  }
  require(!allowChosenFile(*h.scope, h.chosen.string()), "the chosen file cannot be allowed");

  HostRequest request;
  request.windowLabel = "main";
  request.webviewLabel = "main";
  request.pageUrl = flags & 4 ? "https://elsewhere.example/index.html" : "qarvo://localhost/";
  if (flags & 1) {
    decodeMessage(request, rest);  // as the script message delivers it
  } else {
    decodeSchemeRequest(rest, request);
  }
  if (flags & 2) {
    request.headers.try_emplace(std::string(kKeyHeader), kKey);
    request.headers.try_emplace(std::string(kOriginHeader), "qarvo://localhost");
    request.headers.try_emplace(std::string(kCallbackHeader), "1");
    request.headers.try_emplace(std::string(kErrorHeader), "2");
  }

  // A path outside the temporary folder that the request names must not come into being or
  // change.
  std::optional<fs::path> named;
  bool namedExisted = false;
  std::optional<std::pair<std::uintmax_t, fs::file_time_type>> namedBefore;
  if (const std::string* header = headerOf(request, "path")) {
    auto decoded = writePathFromHeader(*header);
    if (auto* path = std::get_if<std::string>(&decoded); path && !path->empty()) {
      std::error_code ec;
      fs::path absolute = fs::absolute(*path, ec);
      if (!ec) {
        named = absolute.lexically_normal();
        namedExisted = fs::exists(fs::symlink_status(*named, ec));
        if (fs::is_regular_file(*named, ec)) {
          namedBefore = {fs::file_size(*named, ec), fs::last_write_time(*named, ec)};
        }
      }
    }
  }
  auto before = snapshot(h.root);

  Dispatch d = dispatchRequest(h.bridge, std::move(request));
  HostAnswer answer = d.kind == Dispatch::Kind::Run ? d.task() : d.answer;
  if (d.kind != Dispatch::Kind::Drop) {
    nlohmann::json envelope = answer.ok ? nlohmann::json{{"ok", true}, {"value", answer.value}}
                                        : nlohmann::json{{"ok", false}, {"error", answer.error}};
    (void)envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  auto after = snapshot(h.root);
  for (const auto& [path, state] : after) {
    if (path == h.chosen.string()) continue;
    auto was = before.find(path);
    require(was != before.end() && was->second == state,
            "a file changed outside the chosen one: " + fuzz::shown(path));
  }
  if (named && *named != h.chosen && !named->string().starts_with(h.root.string())) {
    std::error_code ec;
    if (namedBefore) {
      require(fs::file_size(*named, ec) == namedBefore->first &&
                  fs::last_write_time(*named, ec) == namedBefore->second,
              "a file outside the scope changed: " + fuzz::shown(named->string()));
    } else if (!namedExisted) {
      require(!fs::exists(fs::symlink_status(*named, ec)),
              "a file outside the scope was created: " + fuzz::shown(named->string()));
    }
  }
  return 0;
}
