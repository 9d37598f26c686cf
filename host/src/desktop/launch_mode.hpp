#pragma once

#include <span>
#include <string>
#include <vector>

namespace tovira::desktop {

inline constexpr const char* kAutostartArg = "--autostart";

// A start at login: one of the arguments (program path included) is exactly "--autostart".
bool launched_at_login(std::span<const std::string> args);

// What a restart passes on: the program's own arguments (program name excluded) less
// "--autostart". A restart the user caused, by installing an update say, is not a login and
// must bring the main window back.
std::vector<std::string> restart_arguments(std::span<const std::string> arguments);

}  // namespace tovira::desktop
