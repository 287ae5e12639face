#include "services/file_service.h"

#include <filesystem>
#include <span>

#include "services/file_write.h"
#include "services/service_messages.h"
#include "services/write_file_options.h"
#include "services/write_path.h"

namespace qarvo {

namespace {

// The content to write: the raw body as it is, or, from the message path, a JSON array of numbers
// from 0 to 255 turned into bytes. Either way it is examined before the file is opened.
struct Content {
  std::optional<std::span<const std::uint8_t>> raw;  // the request's own body, never copied
  Bytes converted;                                   // the bytes of a JSON array
  std::optional<std::string> failure;
  std::span<const std::uint8_t> bytes() const { return raw ? *raw : converted; }
};

Content contentOf(const RequestBody& body) {
  Content c;
  if (const auto* raw = std::get_if<Bytes>(&body)) c.raw = *raw;
  if (const auto* mapped = std::get_if<MappedBody>(&body)) c.raw = mapped->bytes;
  if (c.raw) return c;
  const nlohmann::json& j = std::get<nlohmann::json>(body);
  if (!j.is_array()) {
    c.failure = kUnexpectedBody;
    return c;
  }
  c.converted.reserve(j.size());
  for (const nlohmann::json& e : j) {
    if (e.is_structured()) {
      // Named by its kind: a nested value may be large, and is never written out whole.
      c.failure = notByteKind(e.type_name());
      return c;
    }
    if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 255) {
      c.failure = notByteValue(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      return c;
    }
    c.converted.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
  }
  return c;
}

// Where a write goes and how, decided from the headers alone; the failure answers at once.
struct Target {
  std::string path;
  std::optional<WriteFileOptions> options;
};

std::variant<Target, HostAnswer> targetOf(const HostRequest& request) {
  const std::string* header = headerOf(request, "path");
  if (!header) return HostAnswer::failure(kMissingFilePath);
  auto path = writePathFromHeader(*header);
  if (auto* failure = std::get_if<PathFailure>(&path)) return HostAnswer::failure(failure->text);

  auto options = parseWriteFileOptions(headerOf(request, "options"));
  if (auto* failure = std::get_if<OptionsFailure>(&options)) {
    return HostAnswer::failure(failure->text);
  }
  Target target{std::get<std::string>(path), std::get<std::optional<WriteFileOptions>>(options)};
  if (target.options && target.options->baseDir) {
    auto base = baseDirectory(*target.options->baseDir);
    if (!base) {
      return HostAnswer::failure(unknownBaseDirectory(*target.options->baseDir));
    }
    target.path = (std::filesystem::path(*base) / target.path).string();
  }
  return target;
}

}  // namespace

HostAnswer writeFile(FileScope& scope, PathLocks& locks, const HostRequest& request) {
  auto target = targetOf(request);
  if (auto* failure = std::get_if<HostAnswer>(&target)) return *failure;
  const Target& t = std::get<Target>(target);

  const Content content = contentOf(request.body);
  if (content.failure) return HostAnswer::failure(*content.failure);
  if (!scopeAllows(scope, t.path)) return HostAnswer::failure(forbiddenPath(t.path));

  if (auto failure = writeFileBytes(locks, t.path, content.bytes(), t.options)) {
    return HostAnswer::failure(*failure);
  }
  return HostAnswer::success(nullptr);
}

Service makeFileService(std::shared_ptr<FileScope> scope, std::shared_ptr<PathLocks> locks) {
  Service s;
  s.name = "fs";
  s.initialise = [scope] {
    std::scoped_lock guard(scope->allowedLock, scope->forbiddenLock);
    scope->allowed.clear();
    scope->forbidden.clear();
    return std::optional<std::string>{};
  };
  s.commands["write_file"] = [scope, locks](HostRequest request) {
    // A write nobody may make is answered before its body waits for a worker or a path's lock.
    auto target = targetOf(request);
    if (auto* failure = std::get_if<HostAnswer>(&target)) return answerNow(std::move(*failure));
    const std::string& path = std::get<Target>(target).path;
    if (!scopeAllows(*scope, path)) return answerNow(HostAnswer::failure(forbiddenPath(path)));
    return runTask([scope, locks, request = std::move(request)] {
      return writeFile(*scope, *locks, request);
    });
  };
  return s;
}

}  // namespace qarvo
