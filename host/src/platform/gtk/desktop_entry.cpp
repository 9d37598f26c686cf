/*
 * Writes XDG autostart entries and reads them back through GLib's key-file parser. Writing quotes
 * each word for Exec and then lets the key file add its own escapes; reading peels these layers
 * off in the opposite order, so a change to one side needs its match on the other.
 */
#include "platform/gtk/desktop_entry.hpp"

#include <glib.h>

namespace tovira::platform::gtk {

namespace {

constexpr const char* kGroup = "Desktop Entry";

// An absent key and a value that is not a boolean both set error and yield the fallback; the
// returned FALSE alone could not tell them from a real false.
bool flag(GKeyFile* file, const char* key, bool fallback) {
  GError* error = nullptr;
  gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
  if (error) {
    g_clear_error(&error);
    return fallback;
  }
  return value;
}

}  // namespace

// The argument a$b% becomes "a\$b%%", quotes included; the key file later doubles that backslash.
std::string quote_exec_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';  // field codes
    out += c;
  }
  return out + "\"";
}

std::string autostart_entry(std::string_view name, std::string_view program,
                            const std::vector<std::string>& args) {
  std::string exec = quote_exec_argument(program);
  for (const auto& arg : args) exec += " " + quote_exec_argument(arg);
  GKeyFile* file = g_key_file_new();
  g_key_file_set_string(file, kGroup, "Type", "Application");
  g_key_file_set_string(file, kGroup, "Name", std::string(name).c_str());
  g_key_file_set_string(file, kGroup, "Exec", exec.c_str());  // escapes backslashes again
  g_key_file_set_boolean(file, kGroup, "Terminal", FALSE);
  g_key_file_set_boolean(file, kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gchar* data = g_key_file_to_data(file, nullptr, nullptr);
  std::string text(data);
  g_free(data);
  g_key_file_free(file);
  return text;
}

std::vector<std::string> autostart_entry_command(std::string_view text) {
  GKeyFile* file = g_key_file_new();
  gchar* exec = nullptr;
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
    exec = g_key_file_get_string(file, kGroup, "Exec", nullptr);
  g_key_file_free(file);
  if (!exec) return {};
  std::string line;
  for (const char* c = exec; *c; ++c) {
    // A field code loses both characters, so "app %u 50%%" leaves "app  50%"; a lone % at the very
    // end has no partner and is kept.
    if (*c == '%' && c[1]) {
      if (c[1] == '%') line += '%';
      ++c;
    } else {
      line += *c;
    }
  }
  g_free(exec);
  gchar** argv = nullptr;
  std::vector<std::string> words;
  // On a parse failure, an empty line included, argv stays null, which g_strfreev accepts, and the
  // result is empty.
  if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr))
    for (gchar** word = argv; *word; ++word) words.emplace_back(*word);
  g_strfreev(argv);
  return words;
}

// Text that cannot be parsed or lacks the group counts as disabled, while an entry with neither
// key counts as enabled.
bool autostart_entry_enabled(std::string_view text) {
  GKeyFile* file = g_key_file_new();
  bool enabled =
      g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr) &&
      g_key_file_has_group(file, kGroup) && !flag(file, "Hidden", false) &&
      flag(file, "X-GNOME-Autostart-enabled", true);
  g_key_file_free(file);
  return enabled;
}

}  // namespace tovira::platform::gtk
