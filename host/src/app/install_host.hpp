#pragma once

#include <memory>

#include "app/updater/install_host.hpp"
#include "platform/backend.hpp"

namespace tovira::app {

struct AppContext;

// The running program as the updater's install step sees it.
std::unique_ptr<updater::InstallHost> make_install_host(AppContext& app);

}  // namespace tovira::app
