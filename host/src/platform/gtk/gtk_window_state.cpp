/*
 * Holds a map from window label to geometry between one load and the later saves. initialize fills
 * it from the file, restore and remember read and update it, and save_all writes the whole map;
 * application_exiting saves too, but prints a failure because it has no caller to return it to.
 * configure has to run before initialize, which already uses both the file name and the excluded
 * labels.
 */
#include "platform/gtk/gtk_window_state.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/gtk/app_folders.hpp"

namespace tovira::platform::gtk {

void GtkWindowState::configure(std::vector<std::string> excluded_labels, std::string file_name) {
  excluded_ = std::move(excluded_labels);
  if (!file_name.empty()) file_name_ = std::move(file_name);
}

Status GtkWindowState::initialize() {
  std::ifstream in(path(), std::ios::binary);
  if (!in) return {};  // nothing saved yet
  std::stringstream text;
  text << in.rdbuf();
  windows_ = parse_window_state(text.str());
  // An entry saved before its label was excluded is dropped here, so the next save removes it from
  // the file too.
  std::erase_if(windows_, [this](const auto& entry) { return !tracks(entry.first); });
  return {};
}

bool GtkWindowState::tracks(std::string_view label) const {
  return std::ranges::find(excluded_, label) == excluded_.end();
}

std::optional<WindowGeometry> GtkWindowState::restore(std::string_view label) {
  if (!tracks(label)) return std::nullopt;
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

void GtkWindowState::remember(std::string_view label, const WindowGeometry& geometry) {
  // A geometry without area leaves the stored one alone: after 800 by 600, a report of 0 by 600
  // changes nothing.
  if (!tracks(label) || geometry.width <= 0 || geometry.height <= 0) return;
  windows_.insert_or_assign(std::string(label), geometry);
}

Status GtkWindowState::save_all() {
  return write_file_atomically(path(), format_window_state(windows_));
}

void GtkWindowState::application_exiting() {
  if (auto saved = save_all(); !saved) std::cerr << saved.error() << "\n";
}

}  // namespace tovira::platform::gtk
