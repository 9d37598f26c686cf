#pragma once

#include <string_view>

#include "desktop/desktop_state.hpp"
#include "platform/tray.hpp"

namespace tovira::desktop {

inline constexpr std::string_view kTrayId = "tovira-tray";
inline constexpr std::string_view kTrayTooltip = "Tovira";

// Open, new sticky note, search, a separator, quit: texts of `locale`.
platform::TrayMenu build_tray_menu(DesktopLocale locale);

enum class TrayAction { None, BringMainForward, NewStickyNote, OpenSearch, Quit };

// What choosing a menu item does; identifiers are compared exactly.
TrayAction tray_menu_action(std::string_view item_id);

// Only a left click's release and a left double click bring the main window forward.
bool brings_main_forward(const platform::TrayIconEvent& event);

}  // namespace tovira::desktop
