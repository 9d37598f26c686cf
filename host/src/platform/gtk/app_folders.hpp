#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::gtk {

// Per-user folders named after the application identifier ($XDG_DATA_HOME/<id>, ...).
std::string app_data_dir(std::string_view app_id);
std::string app_cache_dir(std::string_view app_id);
std::string autostart_dir();

// Creates `dir` and its parents, private to the user.
Status ensure_dir(const std::string& dir);
// Writes `contents` to a temporary file next to `path`, flushes it and renames it over `path`.
Status write_file_atomically(const std::string& path, std::string_view contents);

}  // namespace tovira::platform::gtk
