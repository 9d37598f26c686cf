#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "gtk/webkit_fixture.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/tray.hpp"
#include "sni_test_watcher.hpp"

namespace tovira::testing {

using platform::gtk::testing::spin_until;

// Whether a popup window (an open menu) of this process is on the screen.
bool popup_menu_shown();

// What a tray icon told its owner, in order: "item <id>" and "icon <event>" lines.
struct TrayRecorder {
  std::vector<std::string> seen;
  platform::TraySpec spec(platform::TrayMenu menu);
};
std::string describe(const platform::TrayIconEvent& event);

const platform::TrayMenu& portuguese_menu();

// The menu a StatusNotifierItem exports, as a host reads it: the texts of the root's
// children in order, "|" for a separator.
struct ShownMenu {
  guint32 revision = 0;
  std::vector<std::string> labels;
  std::string error;
};
ShownMenu exported_menu(GDBusConnection* bus, const std::string& item);

// Calls a method of the StatusNotifierItem interface of `item`; "" or the error.
std::string call_item(GDBusConnection* bus, const std::string& item, const std::string& method,
                      GVariant* parameters);
// Sends the DBusMenu event "clicked" for the item numbered `id`; "" or the error.
std::string click_exported(GDBusConnection* bus, const std::string& item, int id);

// Runs a command line and waits for it; its exit status (or -1).
int run_command(const std::string& command_line);

}  // namespace tovira::testing
