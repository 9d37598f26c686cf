#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_response.hpp"
#include "platform/credential_store.hpp"
#include "platform/framework.hpp"
#include "platform/services.hpp"
#include "platform/startup_task.hpp"

namespace tovira::platform {

// What a backend needs from the core to build its framework.
struct BackendOptions {
  std::string app_id;
  std::string product_name;
  std::string version;
  // Answers requests for the application's local origin (path with query).
  std::function<assets::AssetResponse(std::string_view path)> serve_asset;
  // Non-empty in development builds: pages load from this origin instead of the table.
  std::string dev_server_url;
  // Lets WebKitWebDriver drive the windows; only for explicit test runs.
  bool automation = false;
  std::vector<std::string> argv;
};

// Every platform implementation the core talks to, owned together.
struct Backend {
  std::unique_ptr<Framework> framework;
  std::unique_ptr<Autostart> autostart;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<Opener> opener;
  std::unique_ptr<Process> process;
  std::unique_ptr<UpdaterService> updater;
  std::unique_ptr<WindowState> window_state;
  std::unique_ptr<GlobalShortcuts> shortcuts;
  std::unique_ptr<SingleInstance> single_instance;
  std::unique_ptr<CredentialStore> credentials;
  // Set only when the process has a package identity: start at login then goes through it.
  std::unique_ptr<StartupTask> startup_task;
};

}  // namespace tovira::platform
