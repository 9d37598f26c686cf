#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/tray.hpp"

namespace tovira::platform::gtk {

// A popup menu of the tray entries; choosing an item calls the handler with its identifier.
// Destroyed with the object (closing it if it is open). Main thread only.
class PopupMenu {
 public:
  using ItemHandler = std::function<void(const std::string& item_id)>;
  // `on_item` must outlive the menu.
  PopupMenu(const TrayMenu& entries, const ItemHandler* on_item);
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Opens the menu at the pointer, for the event being handled.
  void popup_at_pointer();
  // Opens the menu at a point of the screen (a request without a pointer event); (0, 0)
  // stands for the pointer's position.
  void popup_at(int x, int y);
  GtkMenu* widget() const { return menu_; }

 private:
  GtkMenu* menu_;
};

}  // namespace tovira::platform::gtk
