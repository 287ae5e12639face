#include "services/file_service.h"

#include <filesystem>

#include "services/file_write.h"
#include "services/write_file_options.h"
#include "services/write_path.h"

namespace qarvo {

namespace {

// The message path carries the bytes as a JSON array of numbers from 0 to 255.
std::variant<Bytes, std::string> contentOf(const RequestBody& body) {
  if (const Bytes* raw = std::get_if<Bytes>(&body)) return *raw;
  const nlohmann::json& j = std::get<nlohmann::json>(body);
  if (!j.is_array()) return std::string("unexpected invoke body");
  Bytes out;
  out.reserve(j.size());
  for (const nlohmann::json& e : j) {
    if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 255) {
      return "invalid value: " + e.dump() + ", expected u8";
    }
    out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
  }
  return out;
}

}  // namespace

HostAnswer writeFile(FileScope& scope, const HostRequest& request) {
  const std::string* header = headerOf(request, "path");
  if (!header) return HostAnswer::failure("missing file path");
  auto path = writePathFromHeader(*header);
  if (auto* failure = std::get_if<PathFailure>(&path)) return HostAnswer::failure(failure->text);

  auto options = parseWriteFileOptions(headerOf(request, "options"));
  if (auto* failure = std::get_if<OptionsFailure>(&options)) {
    return HostAnswer::failure(failure->text);
  }
  const auto& opts = std::get<std::optional<WriteFileOptions>>(options);

  auto content = contentOf(request.body);
  if (auto* failure = std::get_if<std::string>(&content)) return HostAnswer::failure(*failure);

  std::string resolved = std::get<std::string>(path);
  if (opts && opts->baseDir) {
    auto base = baseDirectory(*opts->baseDir);
    if (!base) {
      return HostAnswer::failure("invalid write file options: unknown base directory " +
                                 *opts->baseDir);
    }
    resolved = (std::filesystem::path(*base) / resolved).string();
  }
  if (!scopeAllows(scope, resolved)) return HostAnswer::failure("forbidden path: " + resolved);

  if (auto failure = writeFileBytes(resolved, std::get<Bytes>(content), opts)) {
    return HostAnswer::failure(*failure);
  }
  return HostAnswer::success(nullptr);
}

Service makeFileService(std::shared_ptr<FileScope> scope) {
  Service s;
  s.name = "fs";
  s.initialise = [scope] {
    std::scoped_lock guard(scope->allowedLock, scope->forbiddenLock);
    scope->allowed.clear();
    scope->forbidden.clear();
    return std::optional<std::string>{};
  };
  s.commands["write_file"] = [scope](const HostRequest& request) {
    return runTask([scope, request] { return writeFile(*scope, request); });
  };
  return s;
}

}  // namespace qarvo
