/*
 * Supplies the tray tests with both ends of an icon: a recorder whose spec writes the tray's
 * callbacks down as text, and D-Bus calls that read and click the exported icon and menu as a
 * panel would. The D-Bus helpers go through call_spinning, so an item in the same process can
 * answer while the test waits. They hand errors back as text and leave the judgement to the test.
 */
#include "tray_fixture.hpp"

namespace tovira::testing {

// GTK also lists popup windows that are hidden, so the window must be mapped to count. Only the
// list is freed; the windows in it belong to GTK.
bool popup_menu_shown() {
  GList* windows = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* w = windows; w; w = w->next)
    shown |= gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_POPUP &&
             gtk_widget_get_mapped(GTK_WIDGET(w->data));
  g_list_free(windows);
  return shown;
}

std::string describe(const platform::TrayIconEvent& event) {
  using Kind = platform::TrayIconEvent::Kind;
  // Indexed by the number of the button, so the order here must follow that of the enum.
  static const char* kButtons[] = {"left", "right", "middle"};
  std::string button = kButtons[static_cast<int>(event.button)];
  switch (event.kind) {
    case Kind::Click:
      return button + (event.pressed ? " press" : " release");
    case Kind::DoubleClick:
      return button + " double";
    case Kind::Enter:
      return "enter";
    case Kind::Move:
      return "move";
    case Kind::Leave:
      return "leave";
  }
  return "?";
}

// Both callbacks keep the address of this recorder, so it must neither move nor be destroyed while
// a tray can still call them.
platform::TraySpec TrayRecorder::spec(platform::TrayMenu menu) {
  platform::TraySpec s;
  s.id = "tovira-tray";
  s.tooltip = "Tovira";
  s.menu = std::move(menu);
  s.on_menu_item = [this](std::string_view id) { seen.push_back("item " + std::string(id)); };
  s.on_icon_event = [this](const platform::TrayIconEvent& e) {
    seen.push_back("icon " + describe(e));
  };
  return s;
}

const platform::TrayMenu& portuguese_menu() {
  using platform::TrayMenuEntry;
  static const platform::TrayMenu menu{
      TrayMenuEntry::item("tray-open", "Abrir Tovira"),
      TrayMenuEntry::item("tray-new-note", "Nova nota adesiva"),
      TrayMenuEntry::item("tray-search", "Buscar"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item("tray-quit", "Sair do Tovira"),
  };
  return menu;
}

ShownMenu exported_menu(GDBusConnection* bus, const std::string& item) {
  ShownMenu shown;
  const char* no_names[] = {nullptr};
  // Asks from the root, item 0, with depth -1 for the whole tree; an empty list of names means all
  // properties.
  GVariant* reply = call_spinning(bus, item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii^as)", 0, -1, no_names), &shown.error);
  if (!reply) return shown;
  GVariant* root = nullptr;
  // The layout is a triple of number, properties and children, hence child 2 of the root below.
  // Each child is the same triple, boxed in a variant.
  g_variant_get(reply, "(u@(ia{sv}av))", &shown.revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    const gchar* text = nullptr;
    // "&s" lends a pointer into the properties, so the text is copied into the labels before they
    // are released.
    if (g_variant_lookup(props, "type", "&s", &text) && std::string_view(text) == "separator")
      shown.labels.emplace_back("|");
    else if (g_variant_lookup(props, "label", "&s", &text))
      shown.labels.emplace_back(text);
    else
      shown.labels.emplace_back("?");
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(reply);
  return shown;
}

std::string call_item(GDBusConnection* bus, const std::string& item, const std::string& method,
                      GVariant* parameters) {
  std::string error;
  GVariant* reply = call_spinning(bus, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                  method, parameters, &error);
  if (reply) g_variant_unref(reply);
  return error;
}

// An event carries the item's number, its kind, a data value and a timestamp; the last two are
// plain zeros here.
std::string click_exported(GDBusConnection* bus, const std::string& item, int id) {
  std::string error;
  GVariant* reply =
      call_spinning(bus, item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                    g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), &error);
  if (reply) g_variant_unref(reply);
  return error;
}

// The main context does not run while the command does, so clicks it causes reach GTK only when
// the test spins afterwards. Just zero means success: a failing command gives the raw wait status,
// so exit code 2 comes back as 512 on Linux.
int run_command(const std::string& command_line) {
  gint status = -1;
  if (!g_spawn_command_line_sync(command_line.c_str(), nullptr, nullptr, &status, nullptr))
    return -1;
  return g_spawn_check_wait_status(status, nullptr) ? 0 : (status ? status : -1);
}

}  // namespace tovira::testing
