/*
 * Raises start-up failures as Panic exceptions that carry their source location, and formats the
 * report printed at the top of a thread.
 */
#include "app/panic.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

namespace qarvo {

namespace {

// The path from the source tree's root, not from the machine that built it.
std::string_view sourcePath(std::string_view file) {
  constexpr std::string_view kRoot = QARVO_SOURCE_ROOT "/";
  // A file name without the root prefix is printed unchanged.
  return file.starts_with(kRoot) ? file.substr(kRoot.size()) : file;
}

}  // namespace

void panic(const std::string& message, std::source_location where) { throw Panic(message, where); }

void reportPanic(const std::string& thread, const std::exception& failure) {
  std::string location = "an unknown location";
  // Only a Panic carries a location; any other exception is reported with the placeholder text.
  if (auto* p = dynamic_cast<const Panic*>(&failure)) {
    location = std::string(sourcePath(p->where.file_name())) + ":" +
               std::to_string(p->where.line()) + ":" + std::to_string(p->where.column());
  }
  std::fprintf(stderr, "thread '%s' panicked at %s:\n%s\n", thread.c_str(), location.c_str(),
               failure.what());
  std::fflush(stderr);
}

std::string debugDescription(const std::string& kind, const std::string& text) {
  // dump quotes and escapes the text as a JSON string, so quotes or newlines inside it stay
  // readable on one line.
  return kind + "(" + nlohmann::json(text).dump() + ")";
}

}  // namespace qarvo
