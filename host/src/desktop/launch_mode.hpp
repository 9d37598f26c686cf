#pragma once

#include <span>
#include <string>

namespace tovira::desktop {

inline constexpr const char* kAutostartArg = "--autostart";

// A start at login: one of the arguments (program path included) is exactly "--autostart".
bool launched_at_login(std::span<const std::string> args);

}  // namespace tovira::desktop
