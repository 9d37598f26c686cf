#pragma once

#include <map>
#include <string>

#include "platform/gtk/window_geometry.hpp"

namespace tovira::platform::gtk {

using GeometryByLabel = std::map<std::string, WindowGeometry, std::less<>>;

// {"<label>": {"x", "y", "width", "height"}}; entries of the wrong shape are dropped.
GeometryByLabel parse_window_state(std::string_view text);
std::string format_window_state(const GeometryByLabel& windows);

}  // namespace tovira::platform::gtk
