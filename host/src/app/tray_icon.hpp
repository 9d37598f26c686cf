#pragma once

#include "app/app_context.hpp"

namespace tovira::app {

// Desktop set-up step: the tray icon "tovira-tray" with the menu of current_locale. A failure
// is one line on stderr; the program then runs without a tray.
void create_tray_icon(AppContext& app);

}  // namespace tovira::app
