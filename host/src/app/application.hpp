#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/embedded_table.hpp"
#include "platform/backend.hpp"

namespace tovira::app {

using BackendFactory = std::function<platform::Backend(const platform::BackendOptions&)>;

struct LaunchInfo {
  std::vector<std::string> args;  // the whole command line, program path first
  std::string cwd;
  std::span<const assets::EmbeddedAsset> assets;
  bool automation = false;
  std::string dev_server_url;  // set only in development builds
};

struct AppContext;

// Start-up up to a ready event loop: backend, services in order, shared state, dispatcher, hooks,
// configuration, initialisation. Gives the exit code instead when the process must end now
// (a second launch hands over and ends with 0; a failure to start ends with 1).
std::variant<std::unique_ptr<AppContext>, int> build_application(const BackendFactory& make_backend,
                                                                 LaunchInfo launch);

// Runs once the loop is ready, on the main thread: the start windows, then the set-up hook.
void on_ready(AppContext& app);

// Starts the program in its fixed order, runs the event loop and shuts down (shut_down in
// app_context.hpp); returns the exit code.
int run_application(const BackendFactory& make_backend, LaunchInfo launch);

}  // namespace tovira::app
