#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::gtk {

// The bridge's module for WebKit's web processes (web_process/), carried inside the program
// because an AppImage has no folder of its own to load it from.
std::string_view bridge_extension_module();

// Where the modules go: "<runtime_dir>/<app_id>" ($XDG_RUNTIME_DIR, emptied at log-out) when
// nobody else can change that folder and programs may run from it, else the app's cache folder.
std::string web_process_module_base(std::string_view app_id, std::string_view runtime_dir);

// Puts `module` where WebKit's web processes load it from: "<base>/bridge-<digest>/", a folder
// private to the user with that one file, written only when it is missing or not an intact copy.
// Returns the folder, or an error when it cannot be written, another user could change it or
// its file system does not let programs run.
Result<std::string> install_web_process_module(std::string_view module, const std::string& base);

}  // namespace tovira::platform::gtk
