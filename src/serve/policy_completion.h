// The completion of the configured content security policy for one served page: the page's
// digests and fresh nonces added to the directives that may be completed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/content_security_policy.h"
#include "config/policy_hash.h"

namespace qarvo {

struct CompletedPage {
  std::string pageText;  // placeholders replaced by their nonces
  std::string policy;    // the "Content-Security-Policy" value
};

// `pageBytes` is decoded as UTF-8 (malformed sequences become U+FFFD); `hashes` is what
// policyHashes gives for the path the page was found under.
CompletedPage completePolicy(std::string_view pageBytes, std::string_view configuredPolicy,
                             const DisablePolicyCompletion& disable,
                             std::span<const PolicyHash> hashes);

// 8 bytes of the system's random source, little-endian.
std::uint64_t freshNonce();

}  // namespace qarvo
