// The process entry: processMain hands appMain to the start routine, which reports a panic that
// leaves it and turns it into exit code 101.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/panic.h"
#include "app/run_shell.h"

namespace {

void appMain() { qarvo::runShell(); }

int startRoutine(void (*body)()) {
  pthread_setname_np(pthread_self(), "main");
  try {
    body();
  } catch (const std::exception& e) {
    qarvo::reportPanic("main", e);
    return 101;
  } catch (...) {
    qarvo::reportPanic("main", std::runtime_error("an unknown failure"));
    return 101;
  }
  return 0;
}

int processMain() { return startRoutine(appMain); }

}  // namespace

// Command-line arguments are accepted and ignored.
int main() { return processMain(); }
