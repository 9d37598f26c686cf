#pragma once

#include <map>
#include <string>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// System-wide shortcuts through X11 key grabs (keybinder). It reports presses only: X
// delivers no release for a grabbed key that keybinder forwards.
class KeybinderShortcuts : public GlobalShortcuts {
 public:
  ~KeybinderShortcuts() override;
  Status initialize() override;
  void set_handler(Handler handler) override { handler_ = std::move(handler); }
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

 private:
  static void on_key(const char* keystring, void* self);

  Handler handler_;
  bool ready_ = false;
  std::map<std::string, std::string, std::less<>> bound_;  // GTK form -> text as registered
};

}  // namespace tovira::platform::gtk
