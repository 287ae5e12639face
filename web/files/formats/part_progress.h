// The percentage reported after part k of n of a container is done.
#pragma once

namespace qarvo {

int partProgress(int k, int n);

}  // namespace qarvo
