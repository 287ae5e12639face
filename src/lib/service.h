// The service model: a named set of command handlers with an optional set-up step and an optional
// script for every page. The shell's two services and its built-in ones are all of this shape.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "lib/host_request.h"

namespace qarvo {

// The part of a command that runs on the worker pool.
using CommandTask = std::function<HostAnswer()>;

// What a command does on the main thread when a request reaches it: decode the arguments and either
// answer at once (a decoding failure) or hand back the task that does the work.
struct CommandStart {
  std::optional<HostAnswer> answer;
  CommandTask task;
  // The task waits for the user (a dialog): it runs on a thread of its own, not on the pool that
  // writes and other commands need.
  bool waitsForUser = false;
};

// The request is the handler's to keep: one that needs it on the worker pool moves it there.
using CommandHandler = std::function<CommandStart(HostRequest)>;

struct Service {
  std::string name;
  // Runs when the shell initialises its services; a text is the failure that stops start-up.
  std::function<std::optional<std::string>()> initialise;
  std::string script;  // injected into every page before the page's own scripts, when not empty
  std::map<std::string, CommandHandler, std::less<>> commands;
};

inline CommandStart answerNow(HostAnswer answer) { return {std::move(answer), {}}; }
inline CommandStart runTask(CommandTask task) { return {std::nullopt, std::move(task)}; }
inline CommandStart runUserTask(CommandTask task) { return {std::nullopt, std::move(task), true}; }

}  // namespace qarvo
