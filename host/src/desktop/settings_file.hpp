#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop_state.hpp"
#include "desktop/sticky_note_record.hpp"
#include "platform/services.hpp"

namespace tovira::desktop {

inline constexpr std::string_view kSettingsFileName = "desktop-settings.json";
inline constexpr std::string_view kDefaultSearchShortcut = "CommandOrControl+Shift+Space";

// The settings file as the settings store keeps it. Every reader and writer opens it anew;
// the store hands out the same in-memory copy each time.
class SettingsFile {
 public:
  std::optional<Json> get(std::string_view key) const;
  // Sets one key and saves the whole file at once.
  Status write(std::string_view key, Json value);

 private:
  friend Result<SettingsFile> open_settings_store(platform::SettingsStore& store);
  explicit SettingsFile(platform::SettingsStore& store) : store_(&store) {}
  platform::SettingsStore* store_;
};

Result<SettingsFile> open_settings_store(platform::SettingsStore& store);

// How each key reads; an absent key or a store that cannot be opened gives std::nullopt here.
DesktopLocale locale_from_setting(const std::optional<Json>& value);
// The default when absent; no shortcut for any value that is not a string (null included).
std::optional<std::string> search_shortcut_from_setting(const std::optional<Json>& value);

// Readers: open the store, read the key, apply the rules above; failures read as absent.
DesktopLocale read_locale_setting(platform::SettingsStore& store);
std::optional<std::string> read_search_shortcut_setting(platform::SettingsStore& store);
std::vector<StickyNoteRecord> read_sticky_notes_setting(platform::SettingsStore& store);

// Writers: open the store, set the key, save.
Status write_setting(platform::SettingsStore& store, std::string_view key, Json value);

}  // namespace tovira::desktop
