#pragma once

#include <string_view>

#include "platform/framework.hpp"

namespace tovira::app {

// Decides a window event: closing "main" hides it while the tray icon exists and otherwise
// exits with code 0; the quick search window only hides; sticky notes ask their page to close
// itself; any other window closes normally. Every other event is left alone.
platform::CloseDecision apply_window_close_policy(platform::Framework& framework,
                                                  std::string_view label,
                                                  platform::WindowEvent event);

}  // namespace tovira::app
