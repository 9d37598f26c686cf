/*
 * Builds the Linux services and the links between them. Empty options get defaults first, since
 * the app id decides the data and cache folders. The framework and the window state come before
 * the rest because others borrow from them: the framework keeps a pointer to the window state, the
 * process a reference to the framework, and the single-instance service shares the main queue.
 */
#include "platform/gtk/gtk_backend.hpp"

#include <glib.h>

#include <iostream>

#include "build_config.hpp"
#include "platform/gtk/app_folders.hpp"
#include "platform/gtk/gio_opener.hpp"
#include "platform/gtk/gtk_framework.hpp"
#include "platform/gtk/gtk_process.hpp"
#include "platform/gtk/gtk_window_state.hpp"
#include "platform/gtk/json_settings_store.hpp"
#include "platform/gtk/secret_credential_store.hpp"
#include "platform/gtk/session_shortcuts.hpp"
#include "platform/gtk/unix_single_instance.hpp"
#include "platform/gtk/xdg_autostart.hpp"
#include "support/program_file.hpp"
#include "support/release_stamp.hpp"

namespace tovira::platform::gtk {

namespace {

// The update service's work lives in the core; nothing to set up here.
class CoreUpdaterService : public UpdaterService {
 public:
  Status initialize() override { return {}; }
};

// Fills in only what the caller left empty, so given values win.
BackendOptions with_build_defaults(BackendOptions options) {
  if (options.app_id.empty()) options.app_id = build::kAppId;
  if (options.product_name.empty()) options.product_name = "Tovira";
  if (options.version.empty()) options.version = support::release_stamp().version;
  return options;
}

// What the start-at-login entry runs: the installed program file, never a passing copy.
std::string program_path() {
  auto file = support::program_file();
  return file.empty() ? "tovira-desktop" : file.string();
}

// A development address that is refused is reported on stderr and does not stop the start.
AppOrigin origin_for(const BackendOptions& options) {
  auto origin = AppOrigin::make(options.dev_server_url);
  if (origin) return *origin;
  std::cerr << origin.error() << "; serving the built-in pages instead\n";
  // Dereferenced unchecked: AppOrigin::make must accept the empty address.
  return *AppOrigin::make("");
}

}  // namespace

Backend make_gtk_backend(const BackendOptions& given) {
  BackendOptions options = with_build_defaults(given);
  std::string data_dir = app_data_dir(options.app_id);
  auto framework =
      std::make_unique<GtkFramework>(options, origin_for(options), data_dir + "/webkit",
                                     app_cache_dir(options.app_id) + "/webkit");
  auto window_state = std::make_unique<GtkWindowState>(data_dir);
  // A borrowed pointer, taken before window_state is moved; the move into the backend leaves the
  // object itself where it is.
  framework->set_geometry_keeper(window_state.get());

  auto main_queue = framework->main_queue();
  Backend backend;
  // Must come before the move below, which empties the local framework pointer; the reference
  // stays good because the object does not move.
  backend.process = std::make_unique<GtkProcess>(*framework, options.argv);
  backend.framework = std::move(framework);
  backend.autostart =
      std::make_unique<XdgAutostart>(autostart_dir(), options.app_id, program_path());
  backend.settings = std::make_unique<JsonSettingsStore>(data_dir);
  backend.opener = std::make_unique<GioOpener>();
  backend.updater = std::make_unique<CoreUpdaterService>();
  backend.window_state = std::move(window_state);
  backend.shortcuts = std::make_unique<SessionShortcuts>();
  backend.single_instance = std::make_unique<UnixSingleInstance>(std::move(main_queue));
  backend.credentials = make_secret_credential_store();
  return backend;
}

}  // namespace tovira::platform::gtk
