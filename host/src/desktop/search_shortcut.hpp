#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/desktop_state.hpp"
#include "platform/json.hpp"
#include "platform/services.hpp"

namespace tovira::desktop {

// The global shortcut service as the calling thread reaches it (the service itself lives on
// the main thread).
struct ShortcutCalls {
  std::function<Status(std::string_view accelerator)> register_accelerator;
  std::function<Status(std::string_view accelerator)> unregister_accelerator;
};

// Desktop set-up: the shortcut of the settings file (the default when the key is absent or the
// file cannot be opened; none for a value that is not a string) is registered and becomes
// search_shortcut whether or not that works; a failure only records shortcut_issue.
void register_search_shortcut_at_start(DesktopState& state, const ShortcutCalls& shortcuts,
                                       platform::SettingsStore& store);

// Changes the search shortcut to `requested` (none turns it off) and gives the settings answer
// with `autostart_enabled`'s answer. A shortcut that cannot be registered is no error: the old
// one stays, the file is untouched and the answer reports the issue. Only a settings file that
// cannot be written fails. Holds no lock while it calls the service or the store.
Result<Json> set_search_shortcut(DesktopState& state, const ShortcutCalls& shortcuts,
                                 platform::SettingsStore& store,
                                 std::optional<std::string> requested,
                                 const std::function<bool()>& autostart_enabled);

}  // namespace tovira::desktop
