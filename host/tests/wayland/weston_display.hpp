#pragma once

#include <gio/gio.h>

#include <string>

namespace tovira::testing {

// A Wayland display without X11: weston's headless backend on a socket of its own, in a
// runtime folder of its own. make_default() points this process's toolkit at it (before the
// toolkit starts). Weston ends with the object.
class WestonDisplay {
 public:
  WestonDisplay();
  ~WestonDisplay();
  WestonDisplay(const WestonDisplay&) = delete;
  WestonDisplay& operator=(const WestonDisplay&) = delete;

  // Whether weston listens on its socket.
  bool running() const { return running_; }
  void make_default() const;

 private:
  std::string runtime_dir_;
  std::string socket_ = "tovira-test-wayland";
  GSubprocess* weston_ = nullptr;
  bool running_ = false;
};

}  // namespace tovira::testing
