/*
 * Truncates the system clock to whole seconds and clamps the count so it is never negative.
 */
#include "auth/auth_options.hpp"

#include <algorithm>

namespace tovira::auth {

std::int64_t system_unix_now() {
  using namespace std::chrono;
  auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch());
  return std::max<std::int64_t>(0, seconds.count());
}

}  // namespace tovira::auth
