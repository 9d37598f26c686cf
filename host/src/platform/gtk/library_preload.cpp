/*
 * Finds the path of a library loaded in this process, puts it in LD_PRELOAD for child processes,
 * and takes it out again for programs started through a GAppLaunchContext. Both directions look up
 * the same path and compare whole entries, so removal matches exactly what was added.
 */
#include "platform/gtk/library_preload.hpp"

#include <link.h>

#include <glib.h>

#include <algorithm>
#include <vector>

namespace tovira::platform::gtk {
namespace {

constexpr const char* kPreload = "LD_PRELOAD";

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> entries(std::string_view preload) {
  std::vector<std::string_view> found;
  std::size_t start = 0;
  while (start < preload.size()) {
    auto end = preload.find_first_of(" :", start);
    if (end == std::string_view::npos) end = preload.size();
    // Skips empty entries: in "a: b" the space after the colon gives end == start.
    if (end > start) found.push_back(preload.substr(start, end - start));
    start = end + 1;
  }
  return found;
}

struct Search {
  std::string_view soname;
  std::string file;
};

int look_at(dl_phdr_info* info, size_t, void* data) {
  auto& search = *static_cast<Search*>(data);
  std::string_view name = info->dlpi_name ? info->dlpi_name : "";
  auto slash = name.rfind('/');
  // A name without a slash, such as the main program's empty one, is no file path; 0 moves on to
  // the next object, 1 ends the walk.
  if (slash == std::string_view::npos || name.substr(slash + 1) != search.soname) return 0;
  search.file = name;
  return 1;
}

}  // namespace

std::string loaded_library_file(std::string_view soname) {
  Search search{soname, {}};
  dl_iterate_phdr(look_at, &search);
  return search.file;
}

std::string preload_adding(std::string_view preload, std::string_view file) {
  auto present = entries(preload);
  if (std::ranges::find(present, file) != present.end()) return std::string(preload);
  // A value of separators alone is replaced, not extended.
  if (present.empty()) return std::string(file);
  return std::string(preload) + ":" + std::string(file);
}

// Rejoins with colons: "a b:c" without b becomes "a:c".
std::optional<std::string> preload_removing(std::string_view preload, std::string_view file) {
  std::string kept;
  for (auto entry : entries(preload)) {
    if (entry == file) continue;
    if (!kept.empty()) kept += ':';
    kept += entry;
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::string preload_for_web_processes() {
  if (!kPreloadsForWebProcesses) return {};
  auto file = loaded_library_file(kSlowToBindLibrary);
  if (file.empty()) return file;
  const char* preload = g_getenv(kPreload);
  auto value = preload_adding(preload ? preload : "", file);
  g_setenv(kPreload, value.c_str(), TRUE);
  return value;
}

// Changes only the launched program's environment; this process keeps its own value.
void leave_preload_out(GAppLaunchContext* context) {
  const char* preload = g_getenv(kPreload);
  auto file = loaded_library_file(kSlowToBindLibrary);
  if (!preload || file.empty()) return;
  if (auto rest = preload_removing(preload, file))
    g_app_launch_context_setenv(context, kPreload, rest->c_str());
  else
    g_app_launch_context_unsetenv(context, kPreload);
}

}  // namespace tovira::platform::gtk
