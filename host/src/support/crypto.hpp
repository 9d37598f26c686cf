#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovira::support {

// Bytes from the operating system's cryptographically secure generator.
std::string random_bytes(std::size_t count);

// The 32-byte SHA-256 digest of `data`.
std::string sha256(std::string_view data);

// Byte-for-byte equality whose time does not depend on where the bytes differ; for values an
// outsider may guess at repeatedly. Only the lengths are compared in the open.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace tovira::support
