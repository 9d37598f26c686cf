#pragma once

#include <vector>

#include "app/app_context.hpp"
#include "app/dispatcher.hpp"

namespace tovira::app {

// The seventeen commands with their bodies bound to the running program.
std::vector<Command> make_commands(AppContext& app);

}  // namespace tovira::app
