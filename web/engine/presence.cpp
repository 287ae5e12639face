// Bucket lists for presence checks.
#include "engine/presence.h"

#include <algorithm>

namespace qarvo {

// Characters that share a bucket yield one entry, because the list is sorted and deduplicated; the
// mask sets each bucket's wide bit. Empty input means no condition.
PresenceNeed presenceNeedOf(std::u32string_view chars) {
  PresenceNeed need;
  for (char32_t c : chars) need.buckets.push_back(static_cast<uint16_t>(presenceBucket(c)));
  std::sort(need.buckets.begin(), need.buckets.end());
  need.buckets.erase(std::unique(need.buckets.begin(), need.buckets.end()), need.buckets.end());
  for (uint16_t b : need.buckets) need.mask |= presenceMaskBit(b);
  return need;
}

}  // namespace qarvo
