#include "app/desktop_setup.hpp"

#include <iostream>

#include "app/events.hpp"
#include "app/main_window.hpp"
#include "desktop/launch_mode.hpp"
#include "desktop/locale.hpp"

namespace tovira::app {
namespace {

constexpr std::string_view kSettingsFile = "desktop-settings.json";

void read_locale(AppContext& app) {
  auto& store = *app.backend.settings;
  auto locale = desktop::DesktopLocale::PtBr;
  if (store.open(kSettingsFile)) {
    auto value = store.get(kSettingsFile, "locale");
    if (value && value->is_string()) locale = desktop::parse_locale(value->get<std::string>());
  }
  app.desktop_state->current_locale.set(locale);
}

platform::WindowSpec search_window_spec() {
  platform::WindowSpec s;
  s.label = std::string(kSearchLabel);
  s.page = "desktop-search.html";
  s.title = "Tovira";
  s.size = {660, 540};
  s.min_size = platform::Size{480, 360};
  s.visible = false;
  s.decorations = false;
  s.always_on_top = true;
  s.skip_taskbar = true;
  s.focus = false;
  s.centered = true;
  return s;
}

void show_search_window(platform::Framework& fw) {
  (void)fw.show(kSearchLabel);
  (void)fw.unminimize(kSearchLabel);
  (void)fw.focus(kSearchLabel);
  (void)emit_event(fw, kSearchLabel, kSearchOpenedEvent, nullptr);
}

}  // namespace

void open_search_window(AppContext& app) {
  auto& fw = *app.backend.framework;
  if (!fw.window_exists(kSearchLabel)) {
    if (auto created = fw.create_window(search_window_spec()); !created) {
      std::cerr << "Could not create the Tovira search window: " << created.error() << "\n";
      return;
    }
  }
  show_search_window(fw);
}

void toggle_search_window(AppContext& app) {
  auto& fw = *app.backend.framework;
  if (!fw.window_exists(kSearchLabel)) return open_search_window(app);
  auto visible = fw.is_visible(kSearchLabel);
  auto focused = fw.is_focused(kSearchLabel);
  if (visible.value_or(false) && focused.value_or(false))
    (void)fw.hide(kSearchLabel);
  else
    show_search_window(fw);
}

void desktop_setup(AppContext& app) {
  read_locale(app);
  auto& fw = *app.backend.framework;
  bool at_login = desktop::launched_at_login(app.launch.args);
  if (!(at_login && fw.tray_exists(kTrayId))) bring_main_forward(fw);
}

}  // namespace tovira::app
