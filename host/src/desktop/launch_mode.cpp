/*
 * Recognises the login argument and strips it for restarts, comparing whole arguments exactly.
 */
#include "desktop/launch_mode.hpp"

#include <algorithm>

namespace tovira::desktop {

bool launched_at_login(std::span<const std::string> args) {
  return std::ranges::find(args, kAutostartArg) != args.end();
}

std::vector<std::string> restart_arguments(std::span<const std::string> arguments) {
  std::vector<std::string> kept;
  // Drops every occurrence and keeps the others in order.
  for (const auto& arg : arguments)
    if (arg != kAutostartArg) kept.push_back(arg);
  return kept;
}

}  // namespace tovira::desktop
