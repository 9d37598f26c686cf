/*
 * Turns raw bytes, random or hashed, into base64url text that fits in a URL without further
 * escaping.
 */
#include "auth/pkce.hpp"

#include "support/base64url.hpp"
#include "support/crypto.hpp"

namespace tovira::auth {

std::string random_token(std::size_t count) {
  return support::base64url_encode(support::random_bytes(count));
}

std::string pkce_challenge(std::string_view verifier) {
  return support::base64url_encode(support::sha256(verifier));
}

}  // namespace tovira::auth
