#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovira::platform {

// One entry of a tray icon's menu: an item the user can choose, or a separator line.
struct TrayMenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;    // reported back when the item is chosen
  std::string text;  // shown as is (no mnemonics)

  static TrayMenuEntry item(std::string id, std::string text) {
    return {Kind::Item, std::move(id), std::move(text)};
  }
  static TrayMenuEntry separator() { return {Kind::Separator, {}, {}}; }
  bool operator==(const TrayMenuEntry&) const = default;
};

using TrayMenu = std::vector<TrayMenuEntry>;

enum class PointerButton { Left, Right, Middle };

// What the pointer did on the icon. A click is reported twice, once pressed and once released.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  PointerButton button = PointerButton::Left;
  bool pressed = false;  // Click only: the button went down (true) or up (false)
  bool operator==(const TrayIconEvent&) const = default;
};

// A tray icon to create. The handlers run on the main thread.
struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<std::uint8_t> icon_png;  // empty: no image
  TrayMenu menu;
  bool menu_on_left_click = false;  // the right-click menu is always there
  std::function<void(std::string_view item_id)> on_menu_item;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

}  // namespace tovira::platform
