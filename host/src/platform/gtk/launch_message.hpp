#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::platform::gtk {

// What a second launch hands to the running instance.
struct LaunchMessage {
  std::vector<std::string> args;
  std::string cwd;
};

inline constexpr std::size_t kMaxLaunchMessageBytes = 1024 * 1024;

std::string encode_launch_message(const LaunchMessage& message);
Result<LaunchMessage> decode_launch_message(std::string_view text);

// Abstract socket name for one user and application: no file, gone with the process.
std::string instance_socket_name(unsigned uid, std::string_view app_id);

}  // namespace tovira::platform::gtk
