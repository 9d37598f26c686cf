#pragma once

#include <functional>

#include "support/result.hpp"

namespace tovira::app {

inline constexpr std::size_t kConfigThreadStack = 8388608;  // 8 MiB

// Runs `work` on a thread with an 8 MiB stack and waits for it.
Status run_on_large_stack(std::function<void()> work);

}  // namespace tovira::app
