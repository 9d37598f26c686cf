#pragma once

#include <gdk/gdk.h>

#include <string>
#include <vector>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// System-wide shortcuts through passive key grabs on the X11 root window. Each combination is
// grabbed once for every state of the lock keys (Caps, Num, Scroll), so a shortcut works
// whichever of them is on; a grab that the X server refuses because another client holds the
// combination is a registration failure, trapped rather than fatal. Texts that name the same
// keys share one grab. Presses and releases are reported; a held key's repeats are not.
// Without an X11 display every registration fails (SessionShortcuts asks the desktop portal
// there instead).
// Main thread only: the grabs go through the toolkit's display connection.
class X11Shortcuts : public GlobalShortcuts {
 public:
  X11Shortcuts() = default;
  ~X11Shortcuts() override;
  X11Shortcuts(const X11Shortcuts&) = delete;
  X11Shortcuts& operator=(const X11Shortcuts&) = delete;

  Status initialize() override;
  void set_handler(Handler handler) override { handler_ = std::move(handler); }
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

 private:
  // One grabbed combination and the registered texts that name it, newest last.
  struct Grab {
    unsigned keycode = 0;
    unsigned modifiers = 0;
    std::vector<unsigned> locks;  // the lock keys' modifier bits it was grabbed with
    std::vector<std::string> texts;
    bool down = false;  // pressed and not yet released
  };

  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  void ungrab(const Grab& grab);

  GdkDisplay* display_ = nullptr;  // set only on X11
  GdkWindow* root_ = nullptr;
  std::vector<Grab> grabs_;
  Handler handler_;
};

}  // namespace tovira::platform::gtk
