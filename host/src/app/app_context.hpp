#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "app/asset_source.hpp"
#include "app/config.hpp"
#include "app/dispatcher.hpp"
#include "app/loads_after_main.hpp"
#include "app/service_operations.hpp"
#include "app/updater/updater.hpp"
#include "auth/auth_context.hpp"
#include "desktop/desktop_state.hpp"
#include "platform/backend.hpp"
#include "support/runtime.hpp"

namespace tovira::app {

// How long the end of the program waits for work that cannot be interrupted (a credential
// store call, say) before it gives up on an orderly end.
inline constexpr std::chrono::milliseconds kExitGrace{3000};

// Everything the running program owns, created in start-up order and kept until exit.
struct AppContext {
  explicit AppContext(LaunchInfo launch_info) : launch(std::move(launch_info)) {}
  // Shuts down first (see shut_down), waiting as long as running work takes.
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  LaunchInfo launch;
  platform::Backend backend;
  std::vector<platform::Service*> installed;
  std::unique_ptr<desktop::DesktopState> desktop_state;
  std::unique_ptr<auth::AuthState> auth_state;
  std::unique_ptr<auth::AuthContext> auth;
  std::unique_ptr<updater::InstallHost> install_host;
  std::unique_ptr<updater::Updater> updater;
  std::optional<AppConfig> config;
  std::shared_ptr<AssetSource> assets = std::make_shared<AssetSource>();
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<ServiceOperations> services;
  LoadsAfterMain loads_after_main;  // main thread only
  // Declared last, so destroyed first: even without shut_down no task outlives what it uses.
  support::Runtime runtime{2, 4};
};

// The end of the program, on the main thread once the event loop has returned, in this order:
// 1. stop accepting work: pages' calls are refused and the run time takes no new task;
// 2. cancel what is outstanding: HTTP transfers and the wait for the browser end at once,
//    which releases the sign-in lock its holder kept across them;
// 3. let every task finish (its reply goes nowhere) and join the workers;
// 4. destroy the state they used, newest first (the backend goes with the context).
// Idempotent. False when work was still running after `grace`: nothing is destroyed then and
// the context must be left alive (the process ends without freeing it).
bool shut_down(AppContext& app, std::chrono::milliseconds grace = kExitGrace);

}  // namespace tovira::app
