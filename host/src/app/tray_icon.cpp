/*
 * Builds the tray icon and connects it to the windows. create_tray_icon fills in a description
 * with two callbacks and hands it to the framework; menu choices then arrive in on_menu_item, and
 * events on the icon itself may bring the main window forward. The callbacks hold references, so
 * the context and the framework must outlive the tray.
 */
#include "app/tray_icon.hpp"

#include <iostream>

#include "app/events.hpp"
#include "app/main_window.hpp"
#include "app/search_window.hpp"
#include "desktop/tray.hpp"

namespace tovira::app {
namespace {

void on_menu_item(AppContext& app, std::string_view item_id) {
  auto& fw = *app.backend.framework;
  switch (desktop::tray_menu_action(item_id)) {
    case desktop::TrayAction::BringMainForward:
      bring_main_forward(fw);
      break;
    case desktop::TrayAction::NewStickyNote:
      // No note is created here: the main window's page is sent the event once its window is in
      // front.
      bring_main_forward(fw);
      (void)emit_event(fw, kMainLabel, kCreateStickyNoteEvent, nullptr);
      break;
    case desktop::TrayAction::OpenSearch:
      open_search_window(app);
      break;
    case desktop::TrayAction::Quit:
      fw.exit(0);
      break;
    case desktop::TrayAction::None:
      break;
  }
}

}  // namespace

void create_tray_icon(AppContext& app) {
  auto& fw = *app.backend.framework;
  platform::TraySpec spec;
  spec.id = std::string(desktop::kTrayId);
  spec.tooltip = std::string(desktop::kTrayTooltip);
  // The menu's texts come from the locale at this moment; a later change of current_locale does
  // not reach this menu.
  spec.menu = desktop::build_tray_menu(app.desktop_state->current_locale.get());
  spec.menu_on_left_click = false;
  if (app.config) spec.icon_png = app.config->default_window_icon;
  spec.on_menu_item = [&app](std::string_view item_id) { on_menu_item(app, item_id); };
  spec.on_icon_event = [&fw](const platform::TrayIconEvent& event) {
    if (desktop::brings_main_forward(event)) bring_main_forward(fw);
  };
  if (auto created = fw.create_tray(std::move(spec)); !created)
    std::cerr << "Could not create the Tovira tray icon: " << created.error() << "\n";
}

}  // namespace tovira::app
