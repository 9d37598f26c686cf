#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform {

// A global shortcut as the system sees it: modifiers plus one key (an X keysym name).
struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;  // e.g. "space", "k", "F5", "Page_Up"
  bool operator==(const Accelerator&) const = default;
};

// Parses the global shortcut service's texts: modifier names and one key joined by "+", such
// as "CommandOrControl+Shift+Space" (names are case-insensitive; "CommandOrControl" is Ctrl
// here). Anything else, "Ctrl+", "Shift" or "Ctrl+Shift+Foo" among them, is an error.
Result<Accelerator> parse_accelerator(std::string_view text);

// The accelerator as a trigger of the freedesktop shortcuts convention, which the desktop
// portal takes: upper-case modifier names and the keysym name, such as "CTRL+SHIFT+space".
std::string shortcut_trigger(const Accelerator& accelerator);

}  // namespace tovira::platform
