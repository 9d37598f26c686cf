/*
 * Creates, shows and toggles the quick search window. Opening and toggling show an existing window
 * directly and leave a missing one to spawn_search_window, which posts the creation to the event
 * loop. The flag search_window_opening is set from the request until the creation has ended, so
 * only one creation is pending at a time.
 */
#include "app/search_window.hpp"

#include <iostream>

#include "app/events.hpp"
#include "app/main_window.hpp"

namespace tovira::app {

platform::WindowSpec search_window_spec(platform::Framework& framework) {
  platform::WindowSpec s;
  s.label = std::string(kSearchLabel);
  s.page = "desktop-search.html";
  s.title = "Tovira";
  s.size = {660, 540};
  s.min_size = platform::Size{480, 360};
  s.resizable = true;
  s.visible = false;
  s.decorations = false;
  s.always_on_top = true;
  s.skip_taskbar = true;
  s.focus = false;
  s.centered = true;
  s.process_group = std::string(kMainProcessGroup);
  // The callback keeps a reference to the framework, which must therefore outlive the window.
  s.on_page_loaded = [&framework] {
    (void)emit_event(framework, kSearchLabel, kSearchOpenedEvent, nullptr);
  };
  return s;
}

Status create_search_window(platform::Framework& framework, PageLoad load) {
  auto spec = search_window_spec(framework);
  spec.load_when_asked = load == PageLoad::AfterMain;
  return framework.create_window(spec);
}

void show_search_window(platform::Framework& framework) {
  (void)framework.load_page(kSearchLabel);  // shown before main's page finished loading
  (void)framework.show(kSearchLabel);
  (void)framework.unminimize(kSearchLabel);
  (void)framework.focus(kSearchLabel);
  (void)emit_event(framework, kSearchLabel, kSearchOpenedEvent, nullptr);
}

void open_search_window(AppContext& app) {
  auto& fw = *app.backend.framework;
  if (fw.window_exists(kSearchLabel))
    show_search_window(fw);
  else
    spawn_search_window(app);
}

void spawn_search_window(AppContext& app) {
  auto& opening = app.desktop_state->search_window_opening;
  // exchange gives the earlier value: the first request sees false and goes on, a second one sees
  // true and returns.
  if (opening.exchange(true)) return;  // the creation under way shows the window
  auto& fw = *app.backend.framework;
  bool posted = fw.post_to_main([&fw, &opening] {
    auto created = create_search_window(fw);
    // Cleared only after the creation, when window_exists can already find the window, and also on
    // failure, so that a later request can try again.
    opening.store(false);
    if (!created) {
      std::cerr << "Could not create the Tovira search window: " << created.error() << "\n";
      return;
    }
    show_search_window(fw);
  });
  // A refused task never runs, so the flag is cleared here; otherwise every later request would
  // return early.
  if (!posted) opening.store(false);
}

void toggle_search_window(AppContext& app) {
  auto& fw = *app.backend.framework;
  if (!fw.window_exists(kSearchLabel)) return spawn_search_window(app);
  auto visible = fw.is_visible(kSearchLabel);
  // Two cases in one test: the query failed, or it succeeded and the answer is no.
  if (!visible || !*visible) return show_search_window(fw);
  auto focused = fw.is_focused(kSearchLabel);
  if (!focused || !*focused) return show_search_window(fw);
  (void)fw.hide(kSearchLabel);
}

}  // namespace tovira::app
