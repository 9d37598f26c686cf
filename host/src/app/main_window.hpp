#pragma once

#include <string_view>

#include "desktop/sticky_notes.hpp"
#include "desktop/tray.hpp"
#include "platform/framework.hpp"

namespace tovira::app {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kSearchLabel = "desktop-search";
// The configuration puts "main" in this group and the quick search window joins it: the hidden
// search page then costs no web process of its own from the start.
inline constexpr std::string_view kMainProcessGroup = "main";
using desktop::kStickyPrefix;
using desktop::kTrayId;

// Show, un-minimise and focus "main", ignoring each result; nothing when it does not exist.
void bring_main_forward(platform::Framework& framework);

}  // namespace tovira::app
