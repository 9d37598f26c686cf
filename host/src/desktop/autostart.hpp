#pragma once

#include <string_view>

#include "platform/services.hpp"
#include "platform/startup_task.hpp"
#include "support/result.hpp"

namespace tovira::desktop {

inline constexpr std::string_view kStartupTaskId = "ToviraStartup";
inline constexpr std::string_view kAutostartBlocked =
    "a inicialização automática foi bloqueada nas configurações do Windows.";

// The two start-at-login mechanisms: the packaged startup task when the process has a package
// identity (`task` set), otherwise the start-at-login service.
struct StartAtLogin {
  platform::Autostart& service;
  platform::StartupTask* task = nullptr;
};

bool startup_task_counts_as_enabled(platform::StartupTaskState state);

// The task's state read as on/off; any failure is off.
bool startup_task_enabled(platform::StartupTask& task);

// Enables or disables the task; a system that keeps it off gives kAutostartBlocked.
Status set_startup_task(platform::StartupTask& task, bool enabled);

// What the system reports now; a failure to read it is off.
bool is_autostart_enabled(const StartAtLogin& login);

// Unpackaged: has the service point a registration left by another program file at this one.
// The startup task is the package's own and never needs it.
Status renew_stale_registration(const StartAtLogin& login);

// Brings the registration to `enabled` (changing nothing when it already matches) and gives
// what the system reports afterwards, which can differ from the request.
Result<bool> set_desktop_autostart(const StartAtLogin& login, bool enabled);

}  // namespace tovira::desktop
