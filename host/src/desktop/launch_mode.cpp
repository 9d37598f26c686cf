#include "desktop/launch_mode.hpp"

#include <algorithm>

namespace tovira::desktop {

bool launched_at_login(std::span<const std::string> args) {
  return std::ranges::find(args, kAutostartArg) != args.end();
}

}  // namespace tovira::desktop
