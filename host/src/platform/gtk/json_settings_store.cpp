#include "platform/gtk/json_settings_store.hpp"

#include <fstream>
#include <sstream>

#include "platform/gtk/app_folders.hpp"
#include "support/settings_text.hpp"

namespace tovira::platform::gtk {

namespace {

bool is_plain_name(std::string_view file) {
  return !file.empty() && file != "." && file != ".." &&
         file.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

std::string JsonSettingsStore::path_of(std::string_view file) const {
  return folder_ + "/" + std::string(file);
}

Result<Json*> JsonSettingsStore::loaded(std::string_view file) {
  if (auto found = files_.find(file); found != files_.end()) return &found->second;
  if (!is_plain_name(file)) return fail("invalid store name: " + std::string(file));
  Json contents = Json::object();
  std::ifstream in(path_of(file), std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = support::parse_settings_text(text.str());
    if (!parsed) return fail("invalid JSON in " + path_of(file) + ": " + parsed.error());
    contents = std::move(*parsed);
  }
  return &files_.emplace(std::string(file), std::move(contents)).first->second;
}

Status JsonSettingsStore::open(std::string_view file) {
  std::lock_guard lock(mutex_);
  auto contents = loaded(file);
  if (!contents) return fail(contents.error());
  return {};
}

std::optional<Json> JsonSettingsStore::get(std::string_view file, std::string_view key) {
  std::lock_guard lock(mutex_);
  auto contents = loaded(file);
  if (!contents) return std::nullopt;
  auto found = (*contents)->find(std::string(key));
  if (found == (*contents)->end()) return std::nullopt;
  return *found;
}

Status JsonSettingsStore::set(std::string_view file, std::string_view key, Json value) {
  std::lock_guard lock(mutex_);
  auto contents = loaded(file);
  if (!contents) return fail(contents.error());
  (**contents)[std::string(key)] = std::move(value);
  return {};
}

Status JsonSettingsStore::save(std::string_view file) {
  std::lock_guard lock(mutex_);
  auto contents = loaded(file);
  if (!contents) return fail(contents.error());
  return write_file_atomically(path_of(file), (*contents)->dump(2));
}

}  // namespace tovira::platform::gtk
