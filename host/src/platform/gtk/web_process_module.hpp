#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::gtk {

// The bridge's module for WebKit's web processes (web_process/), carried inside the program
// because an AppImage has no folder of its own to load it from.
std::string_view bridge_extension_module();

// Where the modules go: "$XDG_RUNTIME_DIR/<app_id>" (emptied at log-out) when the runtime
// folder is the user's and closed to others' writing, else the app's cache folder.
std::string web_process_module_base(std::string_view app_id);

// Puts `module` where WebKit's web processes load it from: "<base>/bridge-<digest>/", a folder
// private to the user with that one file, written only when it is missing or differs. Returns
// the folder, or an error when it cannot be written or another user could change it.
Result<std::string> install_web_process_module(std::string_view module, const std::string& base);

}  // namespace tovira::platform::gtk
