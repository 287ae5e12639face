// How much of a request the shell takes in: every bound on what the page may send, named once.
#pragma once

#include <chrono>
#include <cstddef>

namespace qarvo {

// A whole body, in one request or joined from pieces. The largest file a save writes is a
// converted package, whose converted parts are bounded at 256 MiB; its container adds little.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{320} << 20;
// The pieces the bridge cuts a large body into: several of these in flight were the fastest way
// into the web view measured.
inline constexpr std::size_t kBodyPieceBytes = std::size_t{16} << 20;
// One piece of a body sent in pieces, as the shell accepts it.
inline constexpr std::size_t kMaxPieceBytes = std::size_t{64} << 20;
// A JSON body or script message: no command takes arguments anywhere near this.
inline constexpr std::size_t kMaxJsonBodyBytes = std::size_t{8} << 20;
// Every body the host holds at one time, all of them: being read, put together from pieces, or
// waiting with its command until the command ends.
inline constexpr std::size_t kMaxHeldBodyBytes = 2 * kMaxBodyBytes;
// A body whose next piece does not come within this long is given up and released.
inline constexpr std::chrono::seconds kPieceIdleLimit{60};

}  // namespace qarvo
