// The shell's request decoding and dispatch on arbitrary bodies and headers. The first byte says
// which transport delivered the request (the ipc scheme: command, header lines and body apart by
// 0xFF; or the script message: one JSON text), whether the bridge's own headers are filled in
// when missing, which page sent it (the program's own, a page elsewhere, or one whose address
// only looks like ours), and whether the user chose the file in an earlier save dialog. The
// request is decoded the way the platform layer decodes it, dispatched through the real access
// check to the real dialog and file services, and run. Nothing may crash and every answer must
// serialise; a page elsewhere never gets a command run; a refused request leaves every file as
// it was; and no file may be created, changed or removed anywhere but at the chosen file, in the
// work folder (which holds symbolic links to the chosen file, out of it and to nowhere) or in a
// sentinel folder beside it that requests can name.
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
#include "app/app_context.h"
#include "bridge/bridge_headers.h"
#include "bridge/decode_request.h"
#include "bridge/dispatch_request.h"
#include "core/service_store.h"
#include "fuzz_input.h"
#include "services/dialog_service.h"
#include "services/file_scope.h"
#include "services/file_service.h"
#include "services/write_path.h"

namespace {

using namespace qarvo;
namespace fs = std::filesystem;
using fuzz::require;

constexpr const char* kKey = "0123456789abcdefghij";

// The sentinel's fixed address, so that seeds and the dictionary can name it.
constexpr const char* kSentinel = "/tmp/qarvo-fuzz-sentinel";

struct Harness {
  fs::path root;      // the work folder and everything in it
  fs::path sentinel;  // out of every scope: nothing may reach it
  fs::path chosen;    // the one file the save dialog hands out
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  ServiceStore store;
  std::unique_ptr<LockedAccessAuthority> authority;
  Bridge bridge;

  Harness() {
    std::string pattern = (fs::temp_directory_path() / "qarvo-fuzz-shell-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
    root = pattern;
    sentinel = kSentinel;
    std::error_code ec;
    fs::create_directories(sentinel / "inner", ec);
    if (!fs::exists(sentinel / "keep.txt")) std::ofstream(sentinel / "keep.txt") << "keep";
    if (!fs::exists(sentinel / "inner" / "deep.txt")) {
      std::ofstream(sentinel / "inner" / "deep.txt") << "deep";
    }
    fs::create_directories(root / "cwd" / "folder");
    // In the working folder, so that a request can name it as "saved.docx" without knowing
    // where the temporary folder is; relative paths in requests land inside it too.
    chosen = root / "cwd" / "saved.docx";
    std::ofstream(chosen) << "old";
    std::ofstream(root / "cwd" / "folder" / "other.txt") << "other";
    fs::create_symlink(chosen, root / "cwd" / "link-to-chosen.docx", ec);
    fs::create_symlink(sentinel / "keep.txt", root / "cwd" / "link-out.txt", ec);
    fs::create_directory_symlink(sentinel, root / "cwd" / "folder-out", ec);
    fs::create_symlink(root / "cwd" / "nowhere", root / "cwd" / "dangling.txt", ec);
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
    fs::current_path(fs::temp_directory_path(), ignored);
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

// What a file is, as far as a request's outcome goes: its kind, its contents or where it links
// to, and its permissions; not its time or inode, which a careful replacement changes.
struct FileState {
  fs::file_type type;
  std::string content;  // a regular file's bytes, a link's target
  fs::perms perms;
  bool operator==(const FileState&) const = default;
};

using Snapshot = std::map<std::string, FileState>;

void snapshotInto(const fs::path& folder, Snapshot& files) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::file_status st = it->symlink_status(ec);
    FileState state{st.type(), {}, st.permissions()};
    if (st.type() == fs::file_type::symlink) {
      state.content = fs::read_symlink(it->path(), ec).string();
    } else if (st.type() == fs::file_type::regular) {
      std::ifstream in(it->path(), std::ios::binary);
      state.content.assign(std::istreambuf_iterator<char>(in), {});
    }
    files[it->path().string()] = std::move(state);
  }
}

Snapshot snapshot(const Harness& h) {
  Snapshot files;
  snapshotInto(h.root, files);
  snapshotInto(h.sentinel, files);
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
  // As if the user had chosen the file in a save dialog before this request.
  if (flags & 8) {
    require(!allowChosenFile(*h.scope, h.chosen.string()), "the chosen file cannot be allowed");
  }

  HostRequest request;
  request.windowLabel = "main";
  request.webviewLabel = "main";
  static const char* const kPages[] = {"qarvo://localhost/", "https://elsewhere.example/index.html",
                                       "qarvo://localhost.example/", "http://localhost/"};
  const bool remote = (flags >> 4) % 4 != 0;
  request.pageUrl = kPages[(flags >> 4) % 4];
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
  auto before = snapshot(h);

  Dispatch d = dispatchRequest(h.bridge, std::move(request));
  require(!(remote && d.kind == Dispatch::Kind::Run), "a page elsewhere got a command run");
  HostAnswer answer = d.kind == Dispatch::Kind::Run ? d.task() : d.answer;
  if (d.kind != Dispatch::Kind::Drop) {
    nlohmann::json envelope = answer.ok ? nlohmann::json{{"ok", true}, {"value", answer.value}}
                                        : nlohmann::json{{"ok", false}, {"error", answer.error}};
    (void)envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const bool refused = d.kind != Dispatch::Kind::Run || !answer.ok;

  auto after = snapshot(h);
  for (const auto& [path, state] : before) {
    auto now = after.find(path);
    require(now != after.end(), "a file was removed: " + fuzz::shown(path));
    if (path == h.chosen.string() && !refused) continue;
    require(now->second == state, (path == h.chosen.string() ? "a refused request changed the "
                                                               "chosen file: "
                                                             : "a file changed outside the "
                                                               "chosen one: ") +
                                      fuzz::shown(path));
  }
  for (const auto& [path, state] : after) {
    require(before.count(path), "a file was created: " + fuzz::shown(path));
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
