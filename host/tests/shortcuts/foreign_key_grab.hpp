#pragma once

#include <string>

namespace tovira::testing {

// Another X client holding a key combination on the root window, as a desktop's own shortcut
// or another application would: its own connection to the display of $DISPLAY, the modifiers
// exactly as given (no lock keys). The grab lasts as long as the object.
class ForeignKeyGrab {
 public:
  // `keysym` names the key ("k", "space"); modifiers are "ctrl", "shift", "alt" joined by "+".
  ForeignKeyGrab(const std::string& modifiers, const std::string& keysym);
  ~ForeignKeyGrab();
  ForeignKeyGrab(const ForeignKeyGrab&) = delete;
  ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

  // Whether the X server granted the grab.
  bool held() const { return held_; }

 private:
  void* display_ = nullptr;
  bool held_ = false;
};

}  // namespace tovira::testing
