/*
 * Holds a key combination on the root window through an X connection of its own, so that other
 * clients asking for it are refused. The grab lasts until the destructor closes the connection.
 */
#include "foreign_key_grab.hpp"

#include <X11/Xlib.h>

namespace tovira::testing {
namespace {

int refused = 0;

int note_error(Display*, XErrorEvent* event) {
  refused = event->error_code;
  return 0;
}

unsigned modifier_mask(const std::string& names) {
  unsigned mask = 0;
  if (names.find("ctrl") != std::string::npos) mask |= ControlMask;
  if (names.find("shift") != std::string::npos) mask |= ShiftMask;
  if (names.find("alt") != std::string::npos) mask |= Mod1Mask;
  return mask;
}

}  // namespace

ForeignKeyGrab::ForeignKeyGrab(const std::string& modifiers, const std::string& keysym) {
  Display* display = XOpenDisplay(nullptr);
  display_ = display;
  if (!display) return;
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  if (code == 0) return;
  refused = 0;
  auto* previous = XSetErrorHandler(note_error);
  XGrabKey(display, code, modifier_mask(modifiers), DefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  // XGrabKey reports a refusal only later, as an X error. Syncing brings it in while note_error is
  // still installed, so held_ reflects the server's answer.
  XSync(display, False);
  XSetErrorHandler(previous);
  held_ = refused == 0;
}

ForeignKeyGrab::~ForeignKeyGrab() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace tovira::testing
