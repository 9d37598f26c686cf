/*
 * Builds a GTK menu from tray entries and opens it for the event in progress or at a screen point.
 * Labelled items carry a copy of their entry's identifier as object data; the activate callback
 * reads it back and passes it to the caller's handler. That handler is held by pointer and tested
 * only on activation, so it may be empty when the menu is built.
 */
#include "platform/gtk/tray/tray_menu_widget.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr const char* kItemId = "tovira-item-id";

void on_activate(GtkMenuItem* item, gpointer data) {
  auto* on_item = static_cast<const PopupMenu::ItemHandler*>(data);
  const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(item), kItemId));
  if (id && *on_item) (*on_item)(*id);
}

}  // namespace

PopupMenu::PopupMenu(const TrayMenu& entries, const ItemHandler* on_item)
    : menu_(GTK_MENU(gtk_menu_new())) {
  // The new menu's reference is floating; sinking it makes this object an owner until the
  // destructor's unref.
  g_object_ref_sink(menu_);
  for (const auto& entry : entries) {
    GtkWidget* item = nullptr;
    if (entry.kind == TrayMenuEntry::Kind::Separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());  // no mnemonics
      // The item's data destroy function deletes this copy, so the entries need not outlive the
      // constructor.
      g_object_set_data_full(G_OBJECT(item), kItemId, new std::string(entry.id),
                             [](gpointer id) { delete static_cast<std::string*>(id); });
      g_signal_connect(item, "activate", G_CALLBACK(on_activate),
                       const_cast<ItemHandler*>(on_item));
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  }
}

PopupMenu::~PopupMenu() {
  gtk_widget_destroy(GTK_WIDGET(menu_));
  g_object_unref(menu_);
}

void PopupMenu::popup_at_pointer() {
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) return popup_at(0, 0);
  gtk_menu_popup_at_pointer(menu_, trigger);
  gdk_event_free(trigger);
}

void PopupMenu::popup_at(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  GdkScreen* screen = gdk_screen_get_default();
  if (!display || !screen) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  // With no pointer device (0, 0) stays the screen's corner; any other point, say (0, 5), is used
  // unchanged.
  if (x == 0 && y == 0 && pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkWindow* root = gdk_screen_get_root_window(screen);
  // The menu grabs the pointer for the event that opened it; a request from the tray host
  // has none, so it gets one that stands for the pointer now.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops the event's window reference, and the root window is only borrowed, so
  // the event needs a reference of its own.
  trigger->button.window = GDK_WINDOW(g_object_ref(root));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = GDK_BUTTON_SECONDARY;
  trigger->button.x = trigger->button.x_root = x;
  trigger->button.y = trigger->button.y_root = y;
  if (pointer) gdk_event_set_device(trigger, pointer);
  GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(menu_, root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
}

}  // namespace tovira::platform::gtk
