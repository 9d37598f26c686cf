/*
 * Turns the saved geometry of windows, keyed by label, into JSON text and back. Reading drops an
 * entry that does not fit and keeps the others, so one bad entry does not cost the rest.
 */
#include "platform/gtk/window_state_file.hpp"

#include "platform/json.hpp"
#include "support/strict_json.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr const char* kFields[] = {"x", "y", "width", "height"};

std::optional<WindowGeometry> geometry_of(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    auto field = entry.find(kFields[i]);
    if (field == entry.end() || !field->is_number_integer()) return std::nullopt;
    auto value = field->get<long long>();
    // Checked before the cast to int: 5000000000 would not fit and is refused here.
    if (value < -100000 || value > 100000) return std::nullopt;
    values[i] = static_cast<int>(value);
  }
  // A position may be negative, as on a monitor left of the main one, but a size may not be.
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return WindowGeometry{values[0], values[1], values[2], values[3]};
}

}  // namespace

GeometryByLabel parse_window_state(std::string_view text) {
  GeometryByLabel windows;
  auto parsed = support::parse_strict_json(text);
  // Unreadable text gives an empty map, the same as having nothing saved.
  if (!parsed || !parsed->value.is_object()) return windows;
  for (const auto& [label, entry] : parsed->value.items()) {
    if (auto geometry = geometry_of(entry)) windows.emplace(label, *geometry);
  }
  return windows;
}

std::string format_window_state(const GeometryByLabel& windows) {
  Json out = Json::object();
  for (const auto& [label, g] : windows) {
    out[label] = {{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}};
  }
  return out.dump(2);
}

}  // namespace tovira::platform::gtk
