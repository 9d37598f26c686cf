#pragma once

#include "platform/tray.hpp"

namespace tovira::platform::gtk {

// A tray icon the user can see, of whichever kind the desktop offers. Main thread only.
class ShownTrayIcon {
 public:
  virtual ~ShownTrayIcon() = default;
  virtual void set_menu(const TrayMenu& menu) = 0;
};

}  // namespace tovira::platform::gtk
