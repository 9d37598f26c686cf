/*
 * Takes the program from its launch data to its exit code. run_application has build_application
 * fill one AppContext step by step, runs the event loop with on_ready as its start work, and calls
 * shut_down when the loop returns. Handlers are registered before the configuration exists, so
 * they hold the context by reference and look up its parts only when called. Page calls go by name
 * either to the service operations or to the dispatcher. A start that fails or hands over to a
 * running instance yields an exit code instead of a context.
 */
#include "app/application.hpp"

#include <iostream>

#include "build_config.hpp"

#include "app/app_context.hpp"
#include "app/commands.hpp"
#include "app/config_thread.hpp"
#include "app/desktop_setup.hpp"
#include "app/install_host.hpp"
#include "app/main_window.hpp"
#include "app/search_window.hpp"
#include "app/sticky_note_windows.hpp"
#include "app/updater_operations.hpp"
#include "app/window_close_policy.hpp"
#include "support/release_stamp.hpp"

namespace tovira::app {
namespace {

void install_services(AppContext& app) {
  auto& b = app.backend;
  b.autostart->configure("Tovira", {"--autostart"});
  b.window_state->configure({std::string(kMainLabel), std::string(kSearchLabel)},
                            ".window-state.json");
  // Reacts to the press alone; acting on the release as well would toggle the window straight
  // back.
  b.shortcuts->set_handler([&app](std::string_view, platform::ShortcutEvent event) {
    if (event == platform::ShortcutEvent::Pressed) toggle_search_window(app);
  });
  // Borrowed pointers, in the order initialize walks them; the backend keeps ownership.
  // single_instance is last, so the other services are already initialised when a second launch is
  // noticed.
  app.installed = {b.autostart.get(), b.settings.get(),       b.opener.get(),
                   b.process.get(),   b.updater.get(),        b.window_state.get(),
                   b.shortcuts.get(), b.single_instance.get()};
}

// Names with the service prefix go to app.services, which is null until wire_configured_parts has
// run, so no such call may arrive earlier.
void route_invocation(AppContext& app, platform::Invocation invocation, platform::Reply reply) {
  if (invocation.name.starts_with(kServicePrefix))
    app.services->handle(std::move(invocation), std::move(reply));
  else
    app.dispatcher->dispatch(std::move(invocation), std::move(reply));
}

void register_handlers(AppContext& app) {
  auto& fw = *app.backend.framework;
  app.dispatcher = std::make_unique<Dispatcher>(app.runtime, make_commands(app));
  fw.set_invoke_handler([&app](platform::Invocation inv, platform::Reply reply) {
    route_invocation(app, std::move(inv), std::move(reply));
  });
  fw.set_window_event_handler([&app, &fw](std::string_view label, platform::WindowEvent event) {
    // The start-at-login registration may have changed outside the program meanwhile.
    if (event == platform::WindowEvent::Focused && label == kMainLabel)
      refresh_autostart_answer(app);
    return apply_window_close_policy(
        fw, label, event, [&app](std::string_view note) { (void)close_sticky_note(app, note); });
  });
}

// Both results matter: ran tells whether the work could run at all, built how it went. built
// starts as a failure and turns into success only on the last step.
Status build_configuration(AppContext& app) {
  Status built = fail("the configuration could not be built");
  auto ran = run_on_large_stack([&] {
    auto config = load_builtin_config();
    if (!config) {
      built = fail(config.error());
      return;
    }
    // The configuration must be in the context before the table is made, since the table takes its
    // content policy from there. Until the table is set, asset requests are answered with 503.
    app.config = std::move(*config);
    app.assets->set(
        std::make_shared<const assets::AssetTable>(app.launch.assets, app.config->content_policy));
    built = {};
  });
  return ran ? built : ran;
}

// Wires what needs the configuration: sign-in, the update service, the service operations.
void wire_configured_parts(AppContext& app) {
  const auto& config = *app.config;
  app.auth = std::make_unique<auth::AuthContext>(
      auth::AuthContext{*app.auth_state, app.runtime, *app.backend.opener, *app.backend.credentials,
                        config.identity.identifier});
  // Sign-in and the updater share the run time's stop token, so stopping the run time cancels
  // both.
  app.auth->options.stop = app.runtime.stop_token();
  auto updater_config = updater::build_updater_config();
  updater_config.stop = app.runtime.stop_token();
  // Only the first endpoint is used; with an empty list the template from build_updater_config
  // stays.
  if (!config.updater.endpoints.empty())
    updater_config.endpoint_template = config.updater.endpoints[0];
  updater_config.public_key = config.updater.public_key;
  updater_config.current_version = config.identity.version;
  updater_config.mode = updater::parse_install_mode(config.updater.windows_install_mode)
                            .value_or(updater::InstallMode::Passive);  // checked when loaded
  app.install_host = make_install_host(app);
  app.updater = std::make_unique<updater::Updater>(std::move(updater_config), *app.install_host);
  app.services = std::make_unique<ServiceOperations>(*app.backend.framework, config.grants,
                                                     make_updater_operations(app));
}

// Gives true when this process should go on, false when another instance is already the primary
// one, and an error when the framework or a service fails.
Result<bool> initialize(AppContext& app) {
  if (auto s = app.backend.framework->initialize(); !s) return fail(s.error());
  for (auto* service : app.installed) {
    if (service == app.backend.single_instance.get()) {
      auto primary = app.backend.single_instance->acquire(
          app.config->identity.identifier, app.launch.args, app.launch.cwd,
          [&app](std::vector<std::string>, std::string) {
            bring_main_forward(*app.backend.framework);
          });
      if (!primary) return fail(primary.error());
      if (!*primary) return false;
    }
    if (auto s = service->initialize(); !s) return fail(s.error());
  }
  return true;
}

}  // namespace

std::variant<std::unique_ptr<AppContext>, int> build_application(const BackendFactory& make_backend,
                                                                 LaunchInfo launch) {
  // An early return below destroys a partly built context, and its destructor calls shut_down.
  // That is why shut_down must cope with a missing framework and with members that were never
  // made.
  auto app = std::make_unique<AppContext>(std::move(launch));
  platform::BackendOptions options;
  options.product_name = "Tovira";
  options.app_id = build::kAppId;  // the configuration is not built yet; these are the same values
  options.version = support::release_stamp().version;
  options.argv = app->launch.args;
  options.automation = app->launch.automation;
  options.dev_server_url = app->launch.dev_server_url;
  options.serve_asset = [source = app->assets](std::string_view path) {
    return source->serve(path);
  };
  app->backend = make_backend(options);                            // 1. a new application
  install_services(*app);                                          // 2.
  app->desktop_state = std::make_unique<desktop::DesktopState>();  // 3.
  app->auth_state = std::make_unique<auth::AuthState>();
  register_handlers(*app);                       // 4.–6.
  if (auto s = build_configuration(*app); !s) {  // 7.
    std::cerr << "failed to start Tovira Desktop: " << s.error() << "\n";
    return 1;
  }
  wire_configured_parts(*app);
  auto initialized = initialize(*app);  // 8.
  if (!initialized) {
    std::cerr << "failed to start Tovira Desktop: " << initialized.error() << "\n";
    return 1;
  }
  if (!*initialized) return 0;  // handed over to the running instance
  return app;
}

AppContext::~AppContext() {
  while (!shut_down(*this, std::chrono::hours(1))) {
  }
}

bool shut_down(AppContext& app, std::chrono::milliseconds grace) {
  if (app.backend.framework) app.backend.framework->set_invoke_handler({});
  // Leaves before any reset when work is still running, because those tasks may still use the
  // objects below.
  if (!app.runtime.shut_down(grace)) return false;
  app.services.reset();
  app.dispatcher.reset();
  app.updater.reset();
  app.install_host.reset();
  app.auth.reset();
  app.auth_state.reset();
  app.desktop_state.reset();
  return true;
}

void on_ready(AppContext& app) {
  auto& fw = *app.backend.framework;
  for (const auto& w : app.config->windows) {
    if (!w.create_at_start) continue;
    // A copy, because the page-loaded callback is replaced for the main window and the stored
    // configuration should stay as it was read. The original callback is moved into the new one
    // and runs after main_loaded.
    auto spec = w.spec;
    if (spec.label == kMainLabel)
      spec.on_page_loaded = [&app, &fw, then = std::move(spec.on_page_loaded)] {
        app.loads_after_main.main_loaded(fw);
        if (then) then();
      };
    // A window that cannot be created is reported and skipped; the remaining windows and
    // desktop_setup still follow.
    if (auto s = fw.create_window(spec); !s)
      std::cerr << "Could not create the Tovira window " << spec.label << ": " << s.error() << "\n";
  }
  desktop_setup(app);
}

int run_application(const BackendFactory& make_backend, LaunchInfo launch) {
  auto built = build_application(make_backend, std::move(launch));
  if (auto* code = std::get_if<int>(&built)) return *code;
  auto& app = std::get<std::unique_ptr<AppContext>>(built);
  // The framework lets the services finish their exit work (window state) before it returns.
  int code = app->backend.framework->run([&app] { on_ready(*app); });
  // On success the context's destructor calls shut_down again, which finds nothing left to do. On
  // failure release keeps that destructor from running, since it would wait for the stuck work.
  // The exit code is the loop's either way.
  if (!shut_down(*app)) {
    // A blocking call beyond reach: the process ends without freeing what it may still use.
    std::cerr << "Tovira Desktop is ending with work still running\n";
    (void)app.release();
  }
  return code;
}

}  // namespace tovira::app
