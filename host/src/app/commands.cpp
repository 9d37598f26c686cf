#include "app/commands.hpp"

#include "app/command_names.hpp"
#include "app/desktop_setup.hpp"
#include "app/main_window.hpp"
#include "auth/auth_commands.hpp"
#include "desktop/autostart.hpp"
#include "desktop/desktop_settings.hpp"
#include "desktop/document_handoff.hpp"
#include "desktop/locale_sync.hpp"

namespace tovira::app {
namespace {

Result<Json> null_result() {
  return Json(nullptr);
}

std::string not_available(std::string_view name) {
  return "O comando " + std::string(name) + " ainda não está disponível nesta versão.";
}

MainBody main_body(AppContext& app, std::string_view name) {
  auto& fw = *app.backend.framework;
  auto& state = *app.desktop_state;
  if (name == "open_desktop_document")
    return [&fw, &state](const CommandCall& call) -> Result<Json> {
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
  if (name == "hide_desktop_search")
    return [&fw](const CommandCall&) {
      if (fw.window_exists(kSearchLabel)) (void)fw.hide(kSearchLabel);
      return null_result();
    };
  if (name == "get_desktop_settings")
    return [&app, &state](const CommandCall&) -> Result<Json> {
      // The kept answer: the main thread does not ask the system on every call.
      return desktop::settings_snapshot(state, state.autostart_enabled.current(start_at_login(app)));
    };
  return [name](const CommandCall&) -> Result<Json> { return fail(not_available(name)); };
}

using AuthCommand = asio::awaitable<Result<Json>> (*)(auth::AuthContext&);

AuthCommand auth_command(std::string_view name) {
  if (name == "desktop_auth_login") return &auth::desktop_auth_login;
  if (name == "desktop_auth_session") return &auth::desktop_auth_session;
  if (name == "desktop_auth_access_token") return &auth::desktop_auth_access_token;
  if (name == "desktop_auth_refresh") return &auth::desktop_auth_refresh;
  if (name == "desktop_auth_logout") return &auth::desktop_auth_logout;
  return nullptr;
}

AsyncBody async_body(AppContext& app, std::string_view name) {
  if (auto command = auth_command(name))
    return [&app, command](CommandCall) -> asio::awaitable<Result<Json>> {
      co_return co_await command(*app.auth);
    };
  if (name == "show_desktop_search")
    return [&app](CommandCall) -> asio::awaitable<Result<Json>> {
      app.backend.framework->post_to_main([&app] { open_search_window(app); });
      co_return Json(nullptr);
    };
  // Blocks this worker while the system answers; no state lock is held meanwhile.
  if (name == "set_desktop_autostart")
    return [&app](CommandCall call) -> asio::awaitable<Result<Json>> {
      auto enabled =
          desktop::set_desktop_autostart(start_at_login(app), call.args.at("enabled").get<bool>());
      if (!enabled) co_return fail(enabled.error());
      app.desktop_state->autostart_enabled.keep(*enabled);
      co_return desktop::settings_snapshot(*app.desktop_state, *enabled);
    };
  if (name == "sync_desktop_locale")
    return [&app](CommandCall call) -> asio::awaitable<Result<Json>> {
      desktop::sync_desktop_locale(*app.desktop_state, *app.backend.framework,
                                   *app.backend.settings, call.args["locale"].get<std::string>());
      co_return Json(nullptr);
    };
  return
      [name](CommandCall) -> asio::awaitable<Result<Json>> { co_return fail(not_available(name)); };
}

}  // namespace

std::vector<Command> make_commands(AppContext& app) {
  std::vector<Command> commands;
  for (const auto& shape : kCommandShapes) {
    Command c{shape.name,
              shape.thread,
              {shape.args.begin(), shape.args.begin() + shape.arg_count},
              {},
              {}};
    if (shape.thread == CommandThread::Main)
      c.main = main_body(app, shape.name);
    else
      c.async = async_body(app, shape.name);
    commands.push_back(std::move(c));
  }
  return commands;
}

}  // namespace tovira::app
