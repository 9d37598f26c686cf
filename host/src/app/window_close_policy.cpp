#include "app/window_close_policy.hpp"

#include <string>

#include "app/events.hpp"
#include "app/main_window.hpp"

namespace tovira::app {

using platform::CloseDecision;

CloseDecision apply_window_close_policy(platform::Framework& framework, std::string_view label,
                                        platform::WindowEvent event, CloseStickyNote close_note) {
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
    // A page that heard saves its text and then closes itself; closing its window here would
    // lose that text. A page that could not hear would leave the window open for good.
    framework.emit_to_page(
        label, kStickyCloseRequestedEvent, nullptr,
        [label = std::string(label), close_note = std::move(close_note)](auto receipt) {
          if (receipt == platform::EventReceipt::Unheard && close_note) close_note(label);
        });
    return CloseDecision::Prevent;
  }
  return CloseDecision::Allow;
}

}  // namespace tovira::app
