/*
 * Serves settings from an in-memory map of JSON objects, one per file name, behind a single mutex.
 * Each public call takes the lock and goes through loaded, which reads the file on first use and
 * returns the cached entry afterwards. set changes memory alone; the disk follows when save is
 * called for that file.
 */
#include "platform/gtk/json_settings_store.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/gtk/app_folders.hpp"
#include "support/settings_text.hpp"

namespace tovira::platform::gtk {

namespace {

// Keeps a store inside the folder: "app.json" passes, while "../app.json" and "a/b.json" fail on
// the slash.
bool is_plain_name(std::string_view file) {
  return !file.empty() && file != "." && file != ".." &&
         file.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

std::string JsonSettingsStore::path_of(std::string_view file) const {
  return folder_ + "/" + std::string(file);
}

// Fails for a bad name alone. A missing file gives an empty object, and one that cannot be read or
// parsed gives an empty object marked unreadable, so open succeeds in these cases too.
Result<JsonSettingsStore::Loaded*> JsonSettingsStore::loaded(std::string_view file) {
  if (auto found = files_.find(file); found != files_.end()) return &found->second;
  if (!is_plain_name(file)) return fail("invalid store name: " + std::string(file));
  Loaded entry{Json::object(), false};
  auto text = read_file_if_present(path_of(file), support::kMaxSettingsFileBytes);
  if (!text) {
    entry.unreadable = true;
  } else if (*text) {
    auto parsed = support::parse_settings_text(**text);
    if (parsed)
      entry.contents = std::move(*parsed);
    else
      entry.unreadable = true;
  }
  // A map node does not move when others are added, so the pointer stays valid after later loads.
  return &files_.emplace(std::string(file), std::move(entry)).first->second;
}

Status JsonSettingsStore::open(std::string_view file) {
  std::lock_guard lock(mutex_);
  auto contents = loaded(file);
  if (!contents) return fail(contents.error());
  return {};
}

std::optional<Json> JsonSettingsStore::get(std::string_view file, std::string_view key) {
  std::lock_guard lock(mutex_);
  auto entry = loaded(file);
  if (!entry) return std::nullopt;
  const Json& contents = (*entry)->contents;
  auto found = contents.find(std::string(key));
  if (found == contents.end()) return std::nullopt;
  return *found;
}

Status JsonSettingsStore::set(std::string_view file, std::string_view key, Json value) {
  std::lock_guard lock(mutex_);
  auto entry = loaded(file);
  if (!entry) return fail(entry.error());
  (*entry)->contents[std::string(key)] = std::move(value);
  return {};
}

Status JsonSettingsStore::save(std::string_view file) {
  std::lock_guard lock(mutex_);
  auto entry = loaded(file);
  if (!entry) return fail(entry.error());
  std::string path = path_of(file);
  if ((*entry)->unreadable) {
    // Whatever the user had there is kept, not silently replaced.
    std::string kept = path + ".unreadable";
    // ENOENT means the file has gone since it was loaded, so there is nothing to keep and the save
    // goes on. Another error stops the save before the user's file is overwritten.
    if (std::rename(path.c_str(), kept.c_str()) != 0 && errno != ENOENT)
      return fail("cannot keep the unreadable " + path + ": " + std::strerror(errno));
    (*entry)->unreadable = false;
  }
  return write_file_atomically(
      path, (*entry)->contents.dump(2, ' ', false, Json::error_handler_t::replace));
}

}  // namespace tovira::platform::gtk
