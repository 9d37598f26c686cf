#pragma once

#include "app/service_operations.hpp"

namespace tovira::app {

struct AppContext;

// Runs granted update operations on the run time's blocking pool; download progress goes to
// the calling window as the event "updater:progress".
UpdaterOperation make_updater_operations(AppContext& app);

}  // namespace tovira::app
