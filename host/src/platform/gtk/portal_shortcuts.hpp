#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// System-wide shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts on
// the session bus), for sessions without X11 such as Wayland ones. The compositor owns the
// keys there; the portal binds shortcuts per session, once, so every change of the set opens a
// new session that binds the whole set and closes the old one. A registration waits for the
// portal's answers (bounded by the time-outs) and fails when there is no portal, no
// GlobalShortcuts in it, a refusal, or a binding without the asked shortcut. Texts that name
// the same keys share one portal shortcut. Activated/Deactivated arrive as presses/releases.
// Main thread only: signals are delivered through the default main context.
class PortalShortcuts : public GlobalShortcuts {
 public:
  struct Options {
    std::string bus_address;  // empty: the session bus
    std::chrono::milliseconds call_timeout{10000};
    // How long a portal may take to answer a request; a dialog may ask the user first.
    std::chrono::milliseconds response_timeout{25000};
  };

  PortalShortcuts() : PortalShortcuts(Options{}) {}
  explicit PortalShortcuts(Options options);
  ~PortalShortcuts() override;
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  Status initialize() override { return {}; }
  void set_handler(Handler handler) override { handler_ = std::move(handler); }
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

  // The portal's Activated/Deactivated; public for the C callback only.
  void on_shortcut_signal(const char* signal, GVariant* parameters);

 private:
  // One portal shortcut (its id is the trigger text) and the registered texts naming it.
  struct Binding {
    std::string id;
    std::vector<std::string> texts;  // newest last
    bool down = false;
  };
  using VariantPtr = std::unique_ptr<GVariant, void (*)(GVariant*)>;

  Status reach_portal();
  Result<VariantPtr> request(const char* method, const std::string& token, GVariant* parameters);
  Result<std::string> bind(const std::vector<Binding>& bindings, std::string_view asked);
  void close_session(const std::string& handle);
  void replace_session(std::string handle, std::vector<Binding> bindings);
  std::string next_token();

  Options options_;
  GDBusConnection* bus_ = nullptr;
  std::string portal_;        // the portal's unique name: signals are taken from it alone
  std::string session_;       // the live session's handle; empty without one
  guint subscriptions_[2]{};  // Activated, Deactivated
  std::vector<Binding> bindings_;
  unsigned tokens_ = 0;
  Handler handler_;
};

}  // namespace tovira::platform::gtk
