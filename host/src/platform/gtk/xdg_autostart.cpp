#include "platform/gtk/xdg_autostart.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gtk/app_folders.hpp"
#include "platform/gtk/desktop_entry.hpp"

namespace tovira::platform::gtk {

namespace {

// Whether a word of a command names `program`: the same path, or a path or command name (looked
// up in PATH, as the desktop does) that leads to the same file. A relative path depends on a
// working folder nobody knows, so it names nothing.
bool names_program(const std::string& word, const std::string& program) {
  if (word == program) return true;
  if (word.empty() || (word[0] != '/' && word.find('/') != std::string::npos)) return false;
  gchar* found = g_find_program_in_path(word.c_str());
  if (!found) return false;
  std::error_code ec;
  bool same = std::filesystem::equivalent(found, program, ec);
  g_free(found);
  return same && !ec;
}

}  // namespace

void XdgAutostart::configure(std::string entry_name, std::vector<std::string> launch_args) {
  entry_name_ = std::move(entry_name);
  args_ = std::move(launch_args);
}

XdgAutostart::Entry XdgAutostart::entry() const {
  std::ifstream in(path(), std::ios::binary);
  if (!in) return Entry::Off;
  std::stringstream text;
  text << in.rdbuf();
  if (!autostart_entry_enabled(text.str())) return Entry::Off;
  // Without this program's own file there is nothing to compare with.
  if (!program_.starts_with('/')) return Entry::Ours;
  // Any word, not only the first: the user may have wrapped the program (env VAR=1 program).
  auto command = autostart_entry_command(text.str());
  bool ours = std::ranges::any_of(
      command, [this](const std::string& word) { return names_program(word, program_); });
  return ours ? Entry::Ours : Entry::Stale;
}

Result<bool> XdgAutostart::is_enabled() {
  return entry() == Entry::Ours;
}

Status XdgAutostart::enable() {
  return write_file_atomically(path(), autostart_entry(entry_name_, program_, args_));
}

Status XdgAutostart::disable() {
  if (g_unlink(path().c_str()) != 0 && errno != ENOENT) {
    return fail("cannot remove " + path() + ": " + std::strerror(errno));
  }
  return {};
}

Status XdgAutostart::renew_if_stale() {
  return entry() == Entry::Stale ? enable() : Status{};
}

}  // namespace tovira::platform::gtk
