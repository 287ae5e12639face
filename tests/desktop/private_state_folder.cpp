// Every test of this program keeps the state the shell keeps for the user (copies of files being
// written in place) in a folder of its own, never in the home of whoever runs the tests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct PrivateStateFolder {
  std::string path = "/tmp/qarvo-test-state-" + std::to_string(::getpid());
  PrivateStateFolder() { ::setenv("XDG_STATE_HOME", path.c_str(), 1); }
  ~PrivateStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const PrivateStateFolder kStateFolder;

}  // namespace
