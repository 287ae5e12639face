// For the coverage build only. The profile of a process is written when it exits, and a process
// that aborts never does: a death test's child, which dies by the abort under test, would count
// the lines that led there as never run. Here an abort writes the profile first, then goes on.
#include <csignal>

extern "C" int __llvm_profile_write_file(void);

namespace {

void writeProfileThenAbort(int signal) {
  __llvm_profile_write_file();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installed before main, so that every test of the program is covered by it.
[[maybe_unused]] const bool kInstalled = std::signal(SIGABRT, writeProfileThenAbort) != SIG_ERR;

}  // namespace
