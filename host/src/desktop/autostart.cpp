/*
 * Reads and switches start at login, through the startup task when the caller supplies one and
 * through the service otherwise. A change ends by asking the system again, so the caller gets the
 * resulting state and not an echo of the request.
 */
#include "desktop/autostart.hpp"

namespace tovira::desktop {

using platform::StartupTaskState;

bool startup_task_counts_as_enabled(StartupTaskState state) {
  return state == StartupTaskState::Enabled || state == StartupTaskState::EnabledByPolicy;
}

bool startup_task_enabled(platform::StartupTask& task) {
  auto state = task.state();
  return state && startup_task_counts_as_enabled(*state);
}

Status set_startup_task(platform::StartupTask& task, bool enabled) {
  // A task whose state cannot be read fails here, before any change is requested.
  if (auto found = task.state(); !found) return fail(found.error());
  if (!enabled) return task.disable();
  auto state = task.request_enable();
  if (!state) return fail(state.error());
  // The request can succeed as a call and still leave the task off, so the returned state decides.
  if (*state == StartupTaskState::DisabledByUser || *state == StartupTaskState::DisabledByPolicy)
    return fail(std::string(kAutostartBlocked));
  return {};
}

bool is_autostart_enabled(const StartAtLogin& login) {
  if (login.task) return startup_task_enabled(*login.task);
  return login.service.is_enabled().value_or(false);
}

Status renew_stale_registration(const StartAtLogin& login) {
  if (login.task) return {};
  return login.service.renew_if_stale();
}

Result<bool> set_desktop_autostart(const StartAtLogin& login, bool enabled) {
  if (login.task) {
    if (auto set = set_startup_task(*login.task, enabled); !set) return fail(set.error());
  } else {
    // A failed read is an error here, not "off" as in is_autostart_enabled; otherwise a request to
    // disable would seem already met.
    auto current = login.service.is_enabled();
    if (!current) return fail(current.error());
    if (*current != enabled) {
      auto changed = enabled ? login.service.enable() : login.service.disable();
      if (!changed) return fail(changed.error());
    }
  }
  return is_autostart_enabled(login);
}

}  // namespace tovira::desktop
