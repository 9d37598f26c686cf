/*
 * Brings up the desktop parts at start and supplies the adapters that other code uses for
 * shortcuts and start at login. desktop_setup works through its steps in sequence, logging some
 * failures and carrying on. Shortcut calls come in two forms with the same type: direct ones for
 * set-up, and ones that go through call_on_main for worker threads.
 */
#include "app/desktop_setup.hpp"

#include <iostream>

#include "app/main_thread_call.hpp"
#include "app/main_window.hpp"
#include "app/search_window.hpp"
#include "app/sticky_note_windows.hpp"
#include "app/tray_icon.hpp"
#include "desktop/launch_mode.hpp"
#include "desktop/locale_sync.hpp"

namespace tovira::app {
namespace {

desktop::ShortcutCalls shortcut_calls_on_main(AppContext& app) {
  auto& shortcuts = *app.backend.shortcuts;
  return {[&shortcuts](std::string_view a) { return shortcuts.register_shortcut(a); },
          [&shortcuts](std::string_view a) { return shortcuts.unregister_shortcut(a); }};
}

}  // namespace

desktop::ShortcutCalls shortcut_calls_from_worker(AppContext& app) {
  auto& fw = *app.backend.framework;
  auto& shortcuts = *app.backend.shortcuts;
  return {[&fw, &shortcuts](std::string_view a) {
            return call_on_main(fw, [&] { return shortcuts.register_shortcut(a); });
          },
          [&fw, &shortcuts](std::string_view a) {
            return call_on_main(fw, [&] { return shortcuts.unregister_shortcut(a); });
          }};
}

desktop::StartAtLogin start_at_login(AppContext& app) {
  // The startup task is lent as a raw pointer, null when there is none; the backend keeps
  // ownership.
  return {*app.backend.autostart, app.backend.startup_task.get()};
}

void refresh_autostart_answer(AppContext& app) {
  // The pool task holds `app` by reference, so the context must outlive the work queued on the
  // pool.
  asio::post(app.runtime.blocking_pool(),
             [&app] { app.desktop_state->autostart_enabled.refresh(start_at_login(app)); });
}

void desktop_setup(AppContext& app) {
  auto& fw = *app.backend.framework;
  desktop::load_host_locale(*app.desktop_state, *app.backend.settings);
  desktop::register_search_shortcut_at_start(*app.desktop_state, shortcut_calls_on_main(app),
                                             *app.backend.settings);
  // The label joins the waiting list only if the window was created, so a failed window leaves no
  // page load behind.
  if (auto created = create_search_window(fw, PageLoad::AfterMain); !created)
    std::cerr << "Could not create the Tovira search window: " << created.error() << "\n";
  else
    app.loads_after_main.add(fw, std::string(kSearchLabel));
  create_tray_icon(app);
  restore_sticky_notes(app);
  // Comes after the search window was added. Without a main window no page load of main can
  // release the list, so its existence is passed in.
  app.loads_after_main.start(fw, fw.window_exists(kMainLabel));
  // A start at login the user turned on follows the program file when it moves (an AppImage
  // moved or replaced by hand); asked afterwards, so the first get_desktop_settings sees it.
  if (auto renewed = desktop::renew_stale_registration(start_at_login(app)); !renewed)
    std::cerr << "Could not renew the start-at-login entry: " << renewed.error() << "\n";
  app.desktop_state->autostart_enabled.refresh(start_at_login(app));
  bool at_login = desktop::launched_at_login(app.launch.args);
  // The window stays hidden only if both hold. A start at login whose tray icon could not be
  // created still shows main, as does a start by hand.
  if (!(at_login && fw.tray_exists(kTrayId))) bring_main_forward(fw);
}

}  // namespace tovira::app
