#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovira::auth {

// `count` bytes from the OS random source as unpadded base64url (32 → 43 characters).
std::string random_token(std::size_t count);

// The S256 code challenge: unpadded base64url of SHA-256 of the verifier.
std::string pkce_challenge(std::string_view verifier);

}  // namespace tovira::auth
