#include "platform/gtk/xdg_autostart.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/gtk/app_folders.hpp"
#include "platform/gtk/desktop_entry.hpp"

namespace tovira::platform::gtk {

void XdgAutostart::configure(std::string entry_name, std::vector<std::string> launch_args) {
  entry_name_ = std::move(entry_name);
  args_ = std::move(launch_args);
}

Result<bool> XdgAutostart::is_enabled() {
  std::ifstream in(path(), std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  return autostart_entry_enabled(text.str());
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

}  // namespace tovira::platform::gtk
