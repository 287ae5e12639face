/*
 * Reads the write command's options header into WriteFileOptions and resolves baseDir identifiers
 * to folders. The header is trimmed. It counts as absent when it is empty, "undefined" or "null";
 * otherwise it is parsed as JSON. Every refusal, whether from parsing, from a field of the wrong
 * type or from a bad mode, starts with the same prefix, which names the trimmed text.
 */
#include "services/write_file_options.h"

#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/command_args.h"
#include "services/service_messages.h"

namespace qarvo {

namespace {

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(kSpace);
  // Text made only of whitespace gives an empty view, so a header of "  \n" means no options.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

template <class T>
void readField(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  // An absent or null key keeps the default from WriteFileOptions. A value of the wrong type makes
  // get throw, and the caller's catch turns that into a refusal.
  if (it != j.end() && !it->is_null()) out = it->template get<T>();
}

std::string homeFolder() {
  // The password database, not the environment: the program reads no variable of its own.
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // This is the reentrant call with a caller-owned buffer. A failed lookup, a missing entry or a
  // buffer too small for the entry all give an empty string, which baseDirectory treats as an
  // unknown folder.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::variant<std::optional<WriteFileOptions>, OptionsFailure> parseWriteFileOptions(
    const std::string* header) {
  if (!header) return std::optional<WriteFileOptions>{};
  std::string_view text = trimmed(*header);
  if (text.empty() || text == "undefined" || text == "null")
    return std::optional<WriteFileOptions>{};
  const std::string failurePrefix = optionsFailurePrefix(std::string(text));
  ParsedJson parsed = parseJsonWithin(text);
  if (!parsed.error.empty()) return OptionsFailure{failurePrefix + parsed.error};
  try {
    const nlohmann::json& j = parsed.value;
    if (!j.is_object()) {
      // The error is thrown rather than returned so that it passes through the same catch, and
      // gets the same prefix, as the library's own type errors.
      throw nlohmann::json::type_error::create(302, notAnObject(j.type_name()), nullptr);
    }
    WriteFileOptions o;
    readField(j, "append", o.append);
    readField(j, "create", o.create);
    readField(j, "createNew", o.createNew);
    if (auto mode = j.find("mode"); mode != j.end() && !mode->is_null()) {
      // Floats, negative numbers and anything above 4294967295 are refused; 420 passes and -1 does
      // not.
      if (!mode->is_number_unsigned() || mode->get<std::uint64_t>() > 0xFFFFFFFFu) {
        throw nlohmann::json::type_error::create(302, kModeNotU32, nullptr);
      }
      o.mode = mode->get<std::uint32_t>();
    }
    if (auto base = j.find("baseDir"); base != j.end() && !base->is_null()) {
      o.baseDir = base->get<std::string>();
    }
    return std::optional<WriteFileOptions>{o};
  } catch (const nlohmann::json::exception& e) {
    return OptionsFailure{failurePrefix + e.what()};
  }
}

std::optional<std::string> baseDirectory(std::string_view id) {
  if (id == "home") {
    std::string home = homeFolder();
    if (!home.empty()) return home;
    return std::nullopt;
  }
  // The temp folder is a fixed path, not looked up.
  if (id == "temp") return "/tmp";
  return std::nullopt;
}

}  // namespace qarvo
