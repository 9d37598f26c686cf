#pragma once

#include "support/result.hpp"

namespace tovira::platform {

// States of a packaged installation's startup task, numbered as the system numbers them.
enum class StartupTaskState {
  Disabled = 0,
  DisabledByUser = 1,
  Enabled = 2,
  DisabledByPolicy = 3,
  EnabledByPolicy = 4,
};

// The startup task that a packaged installation declares. Only a process with a package
// identity can reach it; calls block until the system answers.
class StartupTask {
 public:
  virtual ~StartupTask() = default;
  // Gets the task and reads its state.
  virtual Result<StartupTaskState> state() = 0;
  // Asks the system to enable the task; gives the state that results.
  virtual Result<StartupTaskState> request_enable() = 0;
  virtual Status disable() = 0;
};

}  // namespace tovira::platform
