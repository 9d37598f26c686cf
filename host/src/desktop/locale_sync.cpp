#include "desktop/locale_sync.hpp"

#include <mutex>

#include "desktop/locale.hpp"
#include "desktop/settings_file.hpp"
#include "desktop/tray.hpp"

namespace tovira::desktop {

void load_host_locale(DesktopState& state, platform::SettingsStore& store) {
  state.current_locale.set(read_locale_setting(store));
}

void sync_desktop_locale(DesktopState& state, platform::Framework& framework,
                         platform::SettingsStore& store, std::string_view text,
                         std::uint64_t arrival) {
  DesktopLocale locale = parse_locale(text);
  std::lock_guard change(state.locale_change);
  // The workers may run two quick calls (a page's load, then the user's choice) in either
  // order; the one sent last must win.
  if (arrival < state.locale_arrival) return;
  state.locale_arrival = arrival;
  if (state.current_locale.get() == locale) return;
  state.current_locale.set(locale);
  if (framework.tray_exists(kTrayId))
    (void)framework.set_tray_menu(kTrayId, build_tray_menu(locale));
  (void)write_setting(store, "locale", Json(std::string(locale_tag(locale))));
}

}  // namespace tovira::desktop
