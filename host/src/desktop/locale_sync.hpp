#pragma once

#include <cstdint>
#include <string_view>

#include "desktop/desktop_state.hpp"
#include "platform/framework.hpp"
#include "platform/services.hpp"

namespace tovira::desktop {

// Desktop set-up, first step: "locale" from the settings file into current_locale (pt-BR when
// absent or unreadable). Nothing is written back.
void load_host_locale(DesktopState& state, platform::SettingsStore& store);

// The web client's language: when it differs from current_locale, assigns it, gives the tray
// icon the menu of the new locale and stores "locale". An unchanged value touches nothing.
// Calls take effect in the order of `arrival` (the order the host received them): one that
// comes after a later call has been taken into account changes nothing.
// Any thread; never fails (the menu change and the file write drop their errors).
void sync_desktop_locale(DesktopState& state, platform::Framework& framework,
                         platform::SettingsStore& store, std::string_view text,
                         std::uint64_t arrival);

}  // namespace tovira::desktop
