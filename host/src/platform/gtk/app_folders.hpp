#pragma once

#include <cstddef>
#include <optional>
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
// Writes `contents` to a temporary file next to `path`, flushes it, renames it over `path` and
// flushes the folder: when it returns, either the old or the new file is there after a crash or
// a power cut, never a mix.
Status write_file_atomically(const std::string& path, std::string_view contents);
// The whole file; nothing when it does not exist; an error when it cannot be read or is longer
// than `max_bytes`.
Result<std::optional<std::string>> read_file_if_present(const std::string& path,
                                                        std::size_t max_bytes);

}  // namespace tovira::platform::gtk
