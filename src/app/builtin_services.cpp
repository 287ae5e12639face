/*
 * Builds the host services registered alongside the application's own: path handling, window and
 * webview facts, application identity, and several services that get no commands here. Each
 * handler hands its work to runTask. Window facts are read from the main window's state each time
 * they are asked for, while application facts are values copied from the shell context when the
 * service is built.
 */
#include "app/builtin_services.h"

#include <filesystem>

#include "app/unused_services.h"
#include "core/command_args.h"

namespace qarvo {

namespace fs = std::filesystem;

namespace {

// The handler ignores the request, because these commands take no arguments.
void answerWith(Service& s, const std::string& command, std::function<HostAnswer()> work) {
  s.commands[command] = [work](const HostRequest&) { return runTask(work); };
}

// The window and webview services read the main window on the main thread.
HostAnswer windowFact(const std::function<nlohmann::json(const platform::WindowState&)>& fact) {
  auto state = platform::mainWindowState();
  // When there is no main window state the command fails rather than answering with placeholder
  // values.
  if (!state) return HostAnswer::failure("window not found");
  return HostAnswer::success(fact(*state));
}

HostAnswer pathCommand(const std::string& command, const HostRequest& request) {
  if (command == "join") {
    Decoded<std::vector<std::string>> parts =
        argument<std::vector<std::string>>(request, command, "paths");
    if (!parts.value) return HostAnswer::failure(parts.error);
    // Joining follows std::filesystem, so an absolute part replaces everything before it: ["a",
    // "/b"] gives "/b".
    fs::path joined;
    for (const std::string& p : *parts.value) joined /= p;
    return HostAnswer::success(joined.string());
  }
  Decoded<std::string> path = argument<std::string>(request, command, "path");
  if (!path.value) return HostAnswer::failure(path.error);
  fs::path p(*path.value);
  if (command == "basename") {
    // A path ending in a separator, such as "dir/", has an empty file name and fails here.
    if (!p.has_filename()) return HostAnswer::failure("Could not get file name");
    return HostAnswer::success(p.filename().string());
  }
  if (command == "dirname") {
    if (!p.has_parent_path()) return HostAnswer::failure("Could not get parent");
    return HostAnswer::success(p.parent_path().string());
  }
  if (command == "extname") {
    if (!p.has_extension()) return HostAnswer::failure("Could not get extension");
    // The extension includes its dot, which substr drops, so "a.tar.gz" gives "gz". A dot file
    // such as ".cfg" has no extension and fails.
    return HostAnswer::success(p.extension().string().substr(1));
  }
  // Collapses "." and ".." lexically without consulting the disk.
  if (command == "normalize") return HostAnswer::success(p.lexically_normal().string());
  // Only the six registered names reach this function, so the one remaining here is is_absolute.
  return HostAnswer::success(p.is_absolute());  // is_absolute
}

Service pathService() {
  Service s = emptyService("path");
  for (const char* command :
       {"basename", "dirname", "extname", "join", "normalize", "is_absolute"}) {
    s.commands[command] = [name = std::string(command)](const HostRequest& request) {
      // The name and the request are captured by value into the task.
      return runTask([name, request] { return pathCommand(name, request); });
    };
  }
  return s;
}

Service windowService() {
  Service s = emptyService("window");
  using State = platform::WindowState;
  // Each entry pairs a command with how it turns the window state into JSON. Sizes are answered as
  // objects with width and height.
  const std::pair<const char*, std::function<nlohmann::json(const State&)>> facts[] = {
      {"title", [](const State& w) { return nlohmann::json(w.title); }},
      {"inner_size",
       [](const State& w) {
         return nlohmann::json{{"width", w.innerWidth}, {"height", w.innerHeight}};
       }},
      {"outer_size",
       [](const State& w) {
         return nlohmann::json{{"width", w.outerWidth}, {"height", w.outerHeight}};
       }},
      {"scale_factor", [](const State& w) { return nlohmann::json(w.scaleFactor); }},
      {"is_resizable", [](const State& w) { return nlohmann::json(w.resizable); }},
      {"is_maximized", [](const State& w) { return nlohmann::json(w.maximized); }},
      {"is_visible", [](const State& w) { return nlohmann::json(w.visible); }},
      {"is_decorated", [](const State& w) { return nlohmann::json(w.decorated); }},
      {"is_focused", [](const State& w) { return nlohmann::json(w.focused); }},
  };
  for (const auto& [command, fact] : facts) {
    answerWith(s, command, [fact] { return windowFact(fact); });
  }
  return s;
}

Service webviewService() {
  Service s = emptyService("webview");
  answerWith(s, "webview_size", [] {
    return windowFact([](const platform::WindowState& w) {
      return nlohmann::json{{"width", w.innerWidth}, {"height", w.innerHeight}};
    });
  });
  return s;
}

Service appService(const ShellContext& context) {
  Service s = emptyService("app");
  // shell_version answers the same context value as version, and supports_multiple_windows is
  // always true.
  const std::pair<const char*, nlohmann::json> facts[] = {
      {"name", context.productName},       {"version", context.version},
      {"identifier", context.identifier},  {"shell_version", context.version},
      {"supports_multiple_windows", true},
  };
  for (const auto& [command, value] : facts) {
    // Each value is copied into its handler when the service is built.
    answerWith(s, command, [v = value] { return HostAnswer::success(v); });
  }
  return s;
}

}  // namespace

// Eight services in a fixed order. The empty ones get only their name here.
std::vector<Service> builtinServices(const ShellContext& context) {
  std::vector<Service> services;
  services.push_back(pathService());
  services.push_back(emptyService("event"));
  services.push_back(windowService());
  services.push_back(webviewService());
  services.push_back(appService(context));
  services.push_back(emptyService("resources"));
  services.push_back(emptyService("image"));
  services.push_back(emptyService("menu"));
  return services;
}

}  // namespace qarvo
