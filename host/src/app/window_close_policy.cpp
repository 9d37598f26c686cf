#include "app/window_close_policy.hpp"

#include "app/events.hpp"
#include "app/main_window.hpp"

namespace tovira::app {

using platform::CloseDecision;

CloseDecision apply_window_close_policy(platform::Framework& framework, std::string_view label,
                                        platform::WindowEvent event) {
  if (event != platform::WindowEvent::CloseRequested) return CloseDecision::Allow;
  if (label == kMainLabel) {
    if (framework.tray_exists(kTrayId)) {
      (void)framework.hide(label);
      return CloseDecision::Prevent;
    }
    framework.exit(0);
    return CloseDecision::Allow;
  }
  if (label == kSearchLabel) {
    (void)framework.hide(label);
    return CloseDecision::Prevent;
  }
  if (label.starts_with(kStickyPrefix)) {
    (void)emit_event(framework, label, kStickyCloseRequestedEvent, nullptr);
    return CloseDecision::Prevent;
  }
  return CloseDecision::Allow;
}

}  // namespace tovira::app
