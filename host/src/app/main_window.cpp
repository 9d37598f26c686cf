/*
 * Shows, un-minimises and focuses the main window, in that order, once it is known to exist.
 */
#include "app/main_window.hpp"

namespace tovira::app {

void bring_main_forward(platform::Framework& framework) {
  if (!framework.window_exists(kMainLabel)) return;
  (void)framework.show(kMainLabel);
  (void)framework.unminimize(kMainLabel);
  (void)framework.focus(kMainLabel);
}

}  // namespace tovira::app
