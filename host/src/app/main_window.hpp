#pragma once

#include <string_view>

#include "desktop/sticky_notes.hpp"
#include "desktop/tray.hpp"
#include "platform/framework.hpp"

namespace tovira::app {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kSearchLabel = "desktop-search";
using desktop::kStickyPrefix;
using desktop::kTrayId;

// Show, un-minimise and focus "main", ignoring each result; nothing when it does not exist.
void bring_main_forward(platform::Framework& framework);

}  // namespace tovira::app
