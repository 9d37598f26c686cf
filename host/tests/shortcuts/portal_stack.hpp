#pragma once

#include <memory>

#include "portal_bus.hpp"
#include "portal_standin.hpp"

namespace tovira::testing {

// The real portal frontend on a private bus, with the stand-in GlobalShortcuts backend when
// `with_backend` (without it the frontend runs with no GlobalShortcuts at all).
struct PortalStack {
  explicit PortalStack(bool with_backend = true) {
    if (!bus.running()) return;
    if (with_backend) {
      standin = std::make_unique<PortalShortcutsStandin>(bus.address());
      if (!standin->running() || !PortalShortcutsStandin::write_portal_file(bus.portal_folder()))
        return;
    }
    ready = bus.start_frontend(PortalShortcutsStandin::kDesktop);
  }

  PortalBus bus;
  std::unique_ptr<PortalShortcutsStandin> standin;
  bool ready = false;
};

}  // namespace tovira::testing
