#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "auth/settings.hpp"

namespace tovira::auth {

// Current Unix time in whole seconds; 0 when the clock reads before 1970.
std::int64_t system_unix_now();

// What the sign-in reads from its surroundings; tests shorten the limits and move the ports.
struct AuthOptions {
  Environment environment = process_environment;
  std::function<std::int64_t()> unix_now = system_unix_now;
  std::chrono::milliseconds http_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds login_timeout = std::chrono::seconds(300);
  std::chrono::milliseconds read_timeout = std::chrono::seconds(5);
  std::vector<std::uint16_t> login_ports = {53682, 53683};
  // Requested when the program ends: requests and the wait for the browser stop at once.
  std::stop_token stop;
};

}  // namespace tovira::auth
