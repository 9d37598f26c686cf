/*
 * Reads and writes single keys of the desktop settings file and decides what a missing or mistyped
 * value means. Readers go through read_key, which turns a failed open into an absent key, and then
 * through a converter that picks the fallback. Writers report their failures instead.
 */
#include "desktop/settings_file.hpp"

#include "desktop/locale.hpp"

namespace tovira::desktop {

std::optional<Json> SettingsFile::get(std::string_view key) const {
  return store_->get(kSettingsFileName, key);
}

Status SettingsFile::write(std::string_view key, Json value) {
  // A failed set returns before the save, so the file is not saved for a change that was not made.
  if (auto set = store_->set(kSettingsFileName, key, std::move(value)); !set) return set;
  return store_->save(kSettingsFileName);
}

Result<SettingsFile> open_settings_store(platform::SettingsStore& store) {
  if (auto opened = store.open(kSettingsFileName); !opened) return fail(opened.error());
  return SettingsFile(store);
}

DesktopLocale locale_from_setting(const std::optional<Json>& value) {
  if (!value || !value->is_string()) return DesktopLocale::PtBr;
  // get_ref needs a value that holds a string, which the check above guarantees.
  return parse_locale(value->get_ref<const std::string&>());
}

std::optional<std::string> search_shortcut_from_setting(const std::optional<Json>& value) {
  // Absent and null differ: an absent key gives the default, while the null that
  // set_search_shortcut writes when turning the shortcut off gives none. A shortcut turned off
  // thus stays off at the next start.
  if (!value) return std::string(kDefaultSearchShortcut);
  if (!value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

namespace {

std::optional<Json> read_key(platform::SettingsStore& store, std::string_view key) {
  auto file = open_settings_store(store);
  if (!file) return std::nullopt;
  return file->get(key);
}

}  // namespace

DesktopLocale read_locale_setting(platform::SettingsStore& store) {
  return locale_from_setting(read_key(store, "locale"));
}

std::optional<std::string> read_search_shortcut_setting(platform::SettingsStore& store) {
  return search_shortcut_from_setting(read_key(store, "searchShortcut"));
}

std::vector<StickyNoteRecord> read_sticky_notes_setting(platform::SettingsStore& store) {
  return parse_sticky_note_list(read_key(store, "stickyNotes"));
}

Status write_setting(platform::SettingsStore& store, std::string_view key, Json value) {
  auto file = open_settings_store(store);
  // Unlike in read_key, a store that cannot be opened is an error here, since the caller would
  // otherwise take the value as saved.
  if (!file) return fail(file.error());
  return file->write(key, std::move(value));
}

}  // namespace tovira::desktop
