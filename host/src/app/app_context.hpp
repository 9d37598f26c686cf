#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "app/config.hpp"
#include "app/dispatcher.hpp"
#include "app/service_operations.hpp"
#include "app/updater/updater.hpp"
#include "assets/asset_table.hpp"
#include "auth/auth_context.hpp"
#include "desktop/desktop_state.hpp"
#include "platform/backend.hpp"
#include "support/runtime.hpp"

namespace tovira::app {

// Everything the running program owns, created in start-up order and kept until exit.
struct AppContext {
  explicit AppContext(LaunchInfo launch_info) : launch(std::move(launch_info)) {}
  ~AppContext() { runtime.stop(); }  // no task outlives the objects it uses

  LaunchInfo launch;
  support::Runtime runtime{2, 4};
  platform::Backend backend;
  std::vector<platform::Service*> installed;
  std::unique_ptr<desktop::DesktopState> desktop_state;
  std::unique_ptr<auth::AuthState> auth_state;
  std::unique_ptr<auth::AuthContext> auth;
  std::unique_ptr<updater::InstallHost> install_host;
  std::unique_ptr<updater::Updater> updater;
  std::optional<AppConfig> config;
  std::optional<assets::AssetTable> assets;
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<ServiceOperations> services;
};

}  // namespace tovira::app
