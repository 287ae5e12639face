/*
 * Runs the shell on the calling thread under the name main, turning any exception that escapes it
 * into a report and exit code 101; a normal return gives 0.
 */
#include "app/process_main.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "app/panic.h"
#include "app/run_shell.h"

namespace qarvo {

namespace {

void appMain() { runShell(); }

int startRoutine(void (*body)()) {
  pthread_setname_np(pthread_self(), "main");
  try {
    body();
  } catch (const std::exception& e) {
    reportPanic("main", e);
    return 101;
  } catch (...) {
    reportPanic("main", std::runtime_error("an unknown failure"));
    return 101;
  }
  return 0;
}

}  // namespace

int processMain() { return startRoutine(appMain); }

}  // namespace qarvo
