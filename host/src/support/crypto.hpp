#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovira::support {

// Bytes from the operating system's cryptographically secure generator.
std::string random_bytes(std::size_t count);

// The 32-byte SHA-256 digest of `data`.
std::string sha256(std::string_view data);

}  // namespace tovira::support
