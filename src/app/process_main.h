// The process entry chain: processMain hands appMain to the start routine, which names the main
// thread, reports a panic that leaves appMain and turns it into exit code 101.
#pragma once

namespace qarvo {

int processMain();

}  // namespace qarvo
