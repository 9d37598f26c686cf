#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::support {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// UTF-8 ↔ UTF-16 code units; unpaired surrogates and invalid UTF-8 are errors.
Result<std::u16string> utf8_to_utf16(std::string_view text);
Result<std::string> utf16_to_utf8(std::u16string_view units);

}  // namespace tovira::support
