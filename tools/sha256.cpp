/*
 * Hashes bytes with Nettle's SHA-256 and writes the digest as a Content-Security-Policy hash
 * source: the base64 of the 32 digest bytes inside 'sha256-…' quotes.
 */
#include "sha256.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

namespace qarvo::tools {

namespace {

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
  static_assert(SHA256_DIGEST_SIZE == 32);
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytesOf(bytes));
  std::array<std::uint8_t, 32> digest;
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

std::string base64(std::string_view bytes) {
  // BASE64_ENCODE_RAW_LENGTH counts the padding, so a 32-byte digest becomes 44 characters ending
  // in one '='.
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), bytesOf(bytes));
  return out;
}

std::string sha256Source(std::string_view bytes) {
  auto digest = sha256(bytes);
  return "'sha256-" +
         base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) +
         "'";
}

}  // namespace qarvo::tools
