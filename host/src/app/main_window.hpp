#pragma once

#include <string_view>

#include "desktop/tray.hpp"
#include "platform/framework.hpp"

namespace tovira::app {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kSearchLabel = "desktop-search";
inline constexpr std::string_view kStickyPrefix = "sticky-";
using desktop::kTrayId;

// Show, un-minimise and focus "main", ignoring each result; nothing when it does not exist.
void bring_main_forward(platform::Framework& framework);

}  // namespace tovira::app
