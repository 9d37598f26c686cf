#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::support {

// Unpadded base64url (RFC 4648 section 5).
std::string base64url_encode(std::string_view bytes);

// Strict decoding: no "=", nothing outside the URL-safe alphabet, canonical final bits.
Result<std::string> base64url_decode(std::string_view text);

}  // namespace tovira::support
