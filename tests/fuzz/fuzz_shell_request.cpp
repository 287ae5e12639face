// The shell's request decoding and dispatch on arbitrary bodies and headers. The first byte says
// which transport delivered the request (the ipc scheme: command, header lines and body apart by
// 0xFF; or the script message: one JSON text), whether the bridge's own headers are filled in
// when missing, which page sent it (the program's own, a page elsewhere, or one whose address
// only looks like ours), and whether the user chose the file in an earlier save dialog. The
// request is decoded the way the platform layer decodes it, dispatched through the real access
// check to the real dialog and file services, and run. Nothing may crash and every answer must
// serialise; a page elsewhere never gets a command run; a request marked good among the seeds
// (fuzz_input.h) succeeds; a write that succeeds leaves the chosen file a regular file of the mode
// it had, holding exactly the bytes sent (after its old bytes, when appending); and no other file
// may be created, changed or removed, in the work folder (which holds symbolic links to the
// chosen file, out of it and to nowhere) or in a sentinel folder beside it that requests can
// name, nor at any path outside them that the request names.
#include <unistd.h>

#include <cctype>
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

// The bytes a write request sends, read here apart from the file service: the raw body, or a
// JSON array of numbers from 0 to 255; nothing when the body is neither.
std::optional<std::string> sentBytes(const RequestBody& body) {
  if (const Bytes* raw = std::get_if<Bytes>(&body)) return std::string(raw->begin(), raw->end());
  const nlohmann::json& j = std::get<nlohmann::json>(body);
  if (!j.is_array()) return std::nullopt;
  std::string out;
  for (const nlohmann::json& e : j) {
    if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 255)
      return std::nullopt;
    out.push_back(static_cast<char>(e.get<std::int64_t>()));
  }
  return out;
}

// Whether a write's options ask to append; nothing when they do not read as options. Asked only
// of a write that succeeded, whose options the service has read already.
std::optional<bool> appends(const std::optional<std::string>& header) {
  if (!header) return false;
  auto j = nlohmann::json::parse(*header, nullptr, false);
  if (j.is_discarded()) {
    std::string_view text = *header;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
      text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
      text.remove_suffix(1);
    if (text.empty() || text == "undefined") return false;
    return std::nullopt;
  }
  if (j.is_null()) return false;
  if (!j.is_object()) return std::nullopt;
  auto a = j.find("append");
  if (a == j.end() || a->is_null()) return false;
  if (!a->is_boolean()) return std::nullopt;
  return a->get<bool>();
}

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
  const fuzz::MarkedInput input = fuzz::readMark(fuzz::asText(data, size));
  if (input.rest.empty()) return 0;
  const auto flags = static_cast<std::uint8_t>(input.rest[0]);
  const std::string_view rest = input.rest.substr(1);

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
  const bool write = request.commandKey == "plugin:fs|write_file";
  const std::optional<std::string> sent = sentBytes(request.body);
  std::optional<std::string> options;
  if (const std::string* header = headerOf(request, "options")) options = *header;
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
  require(!input.good || !refused,
          "a request known to be good was refused: " + fuzz::shown(answer.error));
  const bool wrote = write && !refused;

  auto after = snapshot(h);
  for (const auto& [path, state] : before) {
    auto now = after.find(path);
    require(now != after.end(), "a file was removed: " + fuzz::shown(path));
    if (path == h.chosen.string() && wrote) continue;  // checked below
    require(now->second == state, (path == h.chosen.string() ? "a request that wrote nothing "
                                                               "changed the chosen file: "
                                                             : "a file changed outside the "
                                                               "chosen one: ") +
                                      fuzz::shown(path));
  }
  for (const auto& [path, state] : after) {
    require(before.count(path), "a file was created: " + fuzz::shown(path));
  }
  if (wrote) {
    // The only file a write may reach: the scope holds nothing else.
    const FileState& was = before.at(h.chosen.string());
    const FileState& chosen = after.at(h.chosen.string());
    const std::optional<bool> appending = appends(options);
    require(sent && appending, "a write succeeded with a body or options that do not read");
    require(chosen.type == fs::file_type::regular && chosen.perms == was.perms,
            "the chosen file is no longer a regular file of its mode");
    std::string expected = (*appending ? was.content : "") + *sent;
    require(chosen.content == expected, "the chosen file holds " + fuzz::shown(chosen.content) +
                                            " where the write sent " + fuzz::shown(expected));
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
