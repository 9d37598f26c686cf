/*
 * Binds the rows of the command table to the code that serves them. make_commands picks main_body
 * or async_body by the row's thread, and the body it gets back captures the application context by
 * reference, so the context must outlive the commands. Main bodies return their result directly.
 * Async bodies are coroutines, and those that wait for the main thread or the system are wrapped
 * by blocking, which moves the work to the blocking pool. Operations without a value of their own
 * answer with JSON null.
 */
#include "app/commands.hpp"

#include "app/command_names.hpp"
#include "app/desktop_setup.hpp"
#include "app/main_window.hpp"
#include "app/search_window.hpp"
#include "app/sticky_note_windows.hpp"
#include "auth/auth_commands.hpp"
#include "desktop/autostart.hpp"
#include "desktop/desktop_settings.hpp"
#include "desktop/document_handoff.hpp"
#include "desktop/locale_sync.hpp"
#include "desktop/search_shortcut.hpp"

namespace tovira::app {
namespace {

Result<Json> null_result() {
  return Json(nullptr);
}

// Only for a name of the table that no body below serves.
std::string unserved(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

// Returns the body for a main-thread command. The name is compared once, here, and not again when
// the command is called.
MainBody main_body(AppContext& app, std::string_view name) {
  auto& fw = *app.backend.framework;
  auto& state = *app.desktop_state;
  if (name == "open_desktop_document")
    return [&fw, &state](const CommandCall& call) -> Result<Json> {
      // Indexing a const Json requires the key to exist. decode_args has already refused calls
      // without these two strings, so the bodies don't check.
      auto status = desktop::open_desktop_document(fw, state, call.args["workspaceId"],
                                                   call.args["documentId"]);
      return status ? null_result() : fail(status.error());
    };
  if (name == "take_pending_desktop_document")
    return [&state](const CommandCall&) -> Result<Json> {
      return desktop::take_pending_desktop_document(state);
    };
  if (name == "clear_pending_desktop_document")
    return [&state](const CommandCall&) {
      desktop::clear_pending_desktop_document(state);
      return null_result();
    };
  // The command declares no arguments: the note is identified by the label of the window that made
  // the call.
  if (name == "close_sticky_note")
    return [&app](const CommandCall& call) { return close_sticky_note(app, call.window_label); };
  if (name == "hide_desktop_search")
    return [&fw](const CommandCall&) {
      // Hiding is best effort: with no search window, or when hide fails, the caller still gets a
      // null success.
      if (fw.window_exists(kSearchLabel)) (void)fw.hide(kSearchLabel);
      return null_result();
    };
  if (name == "get_desktop_settings")
    return [&app, &state](const CommandCall&) -> Result<Json> {
      // The kept answer: the main thread does not ask the system on every call.
      return desktop::settings_snapshot(state,
                                        state.autostart_enabled.current(start_at_login(app)));
    };
  // Capturing the string_view is enough, since the name points at a string literal of the command
  // table and stays valid for the whole run.
  return [name](const CommandCall&) -> Result<Json> { return fail(unserved(name)); };
}

using AuthCommand = asio::awaitable<Result<Json>> (*)(auth::AuthContext&);

// A null result means the name is not an authentication command, and async_body goes on to its own
// names.
AuthCommand auth_command(std::string_view name) {
  if (name == "desktop_auth_login") return &auth::desktop_auth_login;
  if (name == "desktop_auth_session") return &auth::desktop_auth_session;
  if (name == "desktop_auth_access_token") return &auth::desktop_auth_access_token;
  if (name == "desktop_auth_refresh") return &auth::desktop_auth_refresh;
  if (name == "desktop_auth_logout") return &auth::desktop_auth_logout;
  return nullptr;
}

// Runs `body` on the blocking pool: it waits for the main thread or the system.
template <class Body>
AsyncBody blocking(AppContext& app, Body body) {
  // The pool task borrows both `call` and `body`. `call` is a coroutine parameter and lives in the
  // suspended frame until the task ends; `body` lives in the closure stored in the Command, so the
  // command list must outlive running calls.
  return [&app, body](CommandCall call) -> asio::awaitable<Result<Json>> {
    co_return co_await support::run_blocking(app.runtime.blocking_pool(),
                                             [&body, &call] { return body(call); });
  };
}

// Gives nullopt for null. decode_args turns a missing accelerator into null, so leaving it out and
// sending null mean the same here.
std::optional<std::string> accelerator_of(const CommandCall& call) {
  auto found = call.args.find("accelerator");
  if (found == call.args.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

AsyncBody async_body(AppContext& app, std::string_view name) {
  if (auto command = auth_command(name))
    return [&app, command](CommandCall) -> asio::awaitable<Result<Json>> {
      co_return co_await command(*app.auth);
    };
  if (name == "show_desktop_search")
    return [&app](CommandCall) -> asio::awaitable<Result<Json>> {
      // Window work belongs on the main thread, so it is queued there. The reply does not wait for
      // it: success means that the request was handed over, not that the window is open.
      app.backend.framework->post_to_main([&app] { open_search_window(app); });
      co_return Json(nullptr);
    };
  // Blocks this worker while the system answers; no state lock is held meanwhile.
  if (name == "set_desktop_autostart")
    return [&app](CommandCall call) -> asio::awaitable<Result<Json>> {
      auto enabled =
          desktop::set_desktop_autostart(start_at_login(app), call.args.at("enabled").get<bool>());
      // A failure returns before keep, so the remembered answer stays as it was. On success the
      // value reported back by the call is kept, not the one requested.
      if (!enabled) co_return fail(enabled.error());
      app.desktop_state->autostart_enabled.keep(*enabled);
      co_return desktop::settings_snapshot(*app.desktop_state, *enabled);
    };
  if (name == "open_sticky_note")
    return blocking(app, [&app](const CommandCall& call) {
      return open_sticky_note(app, call.args["workspaceId"], call.args["documentId"]);
    });
  if (name == "set_sticky_note_pinned")
    return blocking(app, [&app](const CommandCall& call) {
      return set_sticky_note_pinned(app, call.window_label, call.args["pinned"].get<bool>());
    });
  if (name == "set_search_shortcut")
    return blocking(app, [&app](const CommandCall& call) {
      auto& state = *app.desktop_state;
      // Passed as a callable, so the system is asked when set_search_shortcut calls it and not
      // before. The fresh answer is also kept for later get_desktop_settings calls.
      auto autostart_enabled = [&app] {
        bool enabled = desktop::is_autostart_enabled(start_at_login(app));
        app.desktop_state->autostart_enabled.keep(enabled);
        return enabled;
      };
      // This runs on a blocking-pool thread, so registration has to go through the variant that
      // hops to the main thread.
      return desktop::set_search_shortcut(state, shortcut_calls_from_worker(app),
                                          *app.backend.settings, accelerator_of(call),
                                          autostart_enabled);
    });
  // The arrival number goes along because tasks may start out of order: if calls 7 and 8 both set
  // a locale and 8 runs first, the numbers still tell which was sent last.
  if (name == "sync_desktop_locale")
    return [&app](CommandCall call) -> asio::awaitable<Result<Json>> {
      desktop::sync_desktop_locale(*app.desktop_state, *app.backend.framework,
                                   *app.backend.settings, call.args["locale"].get<std::string>(),
                                   call.arrival);
      co_return Json(nullptr);
    };
  return [name](CommandCall) -> asio::awaitable<Result<Json>> { co_return fail(unserved(name)); };
}

}  // namespace

std::vector<Command> make_commands(AppContext& app) {
  std::vector<Command> commands;
  for (const auto& shape : kCommandShapes) {
    // Copies the used slots alone. For set_desktop_autostart the count is 1, so `enabled` is taken
    // and the empty second slot is not; decode_args would otherwise demand a string under an empty
    // key.
    Command c{shape.name,
              shape.thread,
              {shape.args.begin(), shape.args.begin() + shape.arg_count},
              {},
              {}};
    // Fills one of the two bodies and leaves the other empty. The dispatcher chooses by the same
    // thread value, so it does not call the empty one.
    if (shape.thread == CommandThread::Main)
      c.main = main_body(app, shape.name);
    else
      c.async = async_body(app, shape.name);
    commands.push_back(std::move(c));
  }
  return commands;
}

}  // namespace tovira::app
