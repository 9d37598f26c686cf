#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tovira::platform {

struct Size {
  int width = 0;
  int height = 0;
};

// Everything the core may ask of a new webview window. Sizes are logical pixels.
struct WindowSpec {
  std::string label;
  std::string page;  // path (and query) on the application's local origin, e.g. "index.html"
  std::string title;
  Size size{800, 600};
  std::optional<Size> min_size;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool maximizable = true;
  bool centered = false;
  bool focus = true;
  bool title_follows_page = false;
  // Windows naming the same group may share one page process: lighter, but one hung page stalls
  // the whole group. Empty: a process of the window's own.
  std::string process_group;
  // The page waits for Framework::load_page instead of starting to load with the window: for
  // pages that another window's first paint should not have to share the machine with.
  bool load_when_asked = false;
  // Runs on the main thread each time the window's page has finished loading (not when loading
  // starts), failed loads included.
  std::function<void()> on_page_loaded;
};

}  // namespace tovira::platform
