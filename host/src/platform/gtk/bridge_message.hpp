#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

// Bounds on what a page may send in one call; anything beyond is refused unread.
inline constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxMessageDepth = 64;

// One call as the bridge script sends it: the JSON text {"id", "name", "args"}.
struct BridgeCall {
  std::string name;
  Json args;  // always an object
};

Result<BridgeCall> parse_bridge_message(std::string_view text);

}  // namespace tovira::platform::gtk
