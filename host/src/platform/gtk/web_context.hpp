#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/gtk/asset_scheme.hpp"
#include "platform/gtk/gobject_ref.hpp"

namespace tovira::platform::gtk {

struct WebContextOptions {
  std::string data_dir;  // persistent storage (local storage is shared by all pages)
  std::string cache_dir;
  AssetServer serve;  // empty in development builds
  // Where the bridge's web process module is (install_web_process_module) and the one origin
  // whose pages it serves.
  std::string web_process_module_dir;
  std::string app_origin;
  bool automation = false;
  std::string product_name;
  std::string version;
  // Builds a new automation-controlled view when a WebDriver session asks for one.
  std::function<WebKitWebView*()> automation_view;
};

// The one web context shared by every window.
GObjectRef<WebKitWebContext> make_web_context(WebContextOptions options);

}  // namespace tovira::platform::gtk
