#pragma once

#include <cstddef>
#include <string_view>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::support {

// A settings file larger than this is not read: it cannot be one the program wrote.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// The contents of a named settings file: one JSON object, bounded in size and depth.
Result<Json> parse_settings_text(std::string_view text);

}  // namespace tovira::support
