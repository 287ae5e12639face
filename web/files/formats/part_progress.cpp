// Part progress runs from just above 20 to 85; the quotient is taken first and a half goes up,
// in integers so that no rounding of a binary fraction can land a value one off.
#include "files/formats/part_progress.h"

namespace qarvo {

int partProgress(int k, int n) {
  // round(65 * (k+1) / n) with halves up == floor((130 * (k+1) + n) / (2n)).
  long long num = 130LL * (k + 1) + n;
  return 20 + static_cast<int>(num / (2LL * n));
}

}  // namespace qarvo
