#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::gtk {

// A global shortcut as the system sees it: modifiers plus one key (an X keysym name).
struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;  // e.g. "space", "k", "F5", "Page_Up"
  bool operator==(const Accelerator&) const = default;
};

// Parses texts such as "CommandOrControl+Shift+Space" (names are case-insensitive;
// "CommandOrControl" is Ctrl here).
Result<Accelerator> parse_accelerator(std::string_view text);
// GTK's form, e.g. "<Control><Shift>space".
std::string to_gtk_accelerator(const Accelerator& accelerator);

}  // namespace tovira::platform::gtk
