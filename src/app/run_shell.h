// The run function: assembles the desktop program and runs its event loop. It never returns; a
// start-up failure is a Panic that leaves it.
#pragma once

namespace qarvo {

[[noreturn]] void runShell();

}  // namespace qarvo
