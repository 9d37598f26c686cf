#include "app/desktop_setup.hpp"

#include <iostream>

#include "app/events.hpp"
#include "app/main_window.hpp"
#include "app/tray_icon.hpp"
#include "desktop/launch_mode.hpp"
#include "desktop/locale_sync.hpp"

namespace tovira::app {
namespace {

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

desktop::StartAtLogin start_at_login(AppContext& app) {
  return {*app.backend.autostart, app.backend.startup_task.get()};
}

void refresh_autostart_answer(AppContext& app) {
  asio::post(app.runtime.blocking_pool(),
             [&app] { app.desktop_state->autostart_enabled.refresh(start_at_login(app)); });
}

void desktop_setup(AppContext& app) {
  desktop::load_host_locale(*app.desktop_state, *app.backend.settings);
  create_tray_icon(app);
  // Asked once here so that the first get_desktop_settings already has the answer.
  app.desktop_state->autostart_enabled.refresh(start_at_login(app));
  auto& fw = *app.backend.framework;
  bool at_login = desktop::launched_at_login(app.launch.args);
  if (!(at_login && fw.tray_exists(kTrayId))) bring_main_forward(fw);
}

}  // namespace tovira::app
