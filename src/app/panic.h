// Start-up failures are fatal: they are raised as a Panic where they happen and reported once, at
// the top of the thread, naming the thread, the source location and the message.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace qarvo {

struct Panic : std::runtime_error {
  Panic(const std::string& message, std::source_location location)
      : std::runtime_error(message), where(location) {}
  std::source_location where;
};

[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

// "thread 'main' panicked at src/app/run_shell.cpp:40:9:" and the message, on standard error.
void reportPanic(const std::string& thread, const std::exception& failure);

// An error as it appears after a panic message: its kind and its text, `Kind("text")`.
std::string debugDescription(const std::string& kind, const std::string& text);

}  // namespace qarvo
