#pragma once

#include <optional>
#include <string_view>

namespace tovira::platform::gtk {

// Position of the frame and size of the content, as GTK reports and accepts them.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowGeometry&) const = default;
};

// Lets the window-state service follow windows: asked at creation, told when one goes away
// and when the application ends.
class GeometryKeeper {
 public:
  virtual ~GeometryKeeper() = default;
  virtual std::optional<WindowGeometry> restore(std::string_view label) = 0;
  virtual void remember(std::string_view label, const WindowGeometry& geometry) = 0;
  virtual void application_exiting() = 0;
};

}  // namespace tovira::platform::gtk
