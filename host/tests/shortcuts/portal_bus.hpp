#pragma once

#include <gio/gio.h>

#include <string>

namespace tovira::testing {

// A session bus of the test's own (a private dbus-daemon without activatable services) and,
// on demand, the real xdg-desktop-portal frontend on it, reading its backends' .portal files
// from a folder of the bus's own. Both processes end with the object.
class PortalBus {
 public:
  static constexpr const char* kFrontend = "/usr/libexec/xdg-desktop-portal";

  PortalBus();
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  // Whether the bus runs; its address.
  bool running() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // The folder the frontend reads .portal files from.
  std::string portal_folder() const { return folder_ + "/portals"; }

  // Starts the frontend for `desktop` (XDG_CURRENT_DESKTOP) and waits until it owns its name;
  // whether it does within the guard.
  bool start_frontend(const std::string& desktop);

 private:
  std::string folder_;
  std::string address_;
  GSubprocess* daemon_ = nullptr;
  GSubprocess* frontend_ = nullptr;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace tovira::testing
