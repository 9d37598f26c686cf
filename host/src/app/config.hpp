#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/content_policy.hpp"
#include "platform/window_spec.hpp"
#include "support/result.hpp"

namespace tovira::app {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
};

struct StartWindow {
  platform::WindowSpec spec;
  bool create_at_start = true;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  std::string windows_install_mode;
};

// Grants service operations to window labels matched as glob patterns.
struct Grant {
  std::vector<std::string> window_patterns;
  std::vector<std::string> operations;
};

// The fixed description of the application, read once at start.
struct AppConfig {
  Identity identity;
  std::vector<StartWindow> windows;
  std::vector<assets::PolicyDirective> content_policy;
  UpdaterSettings updater;
  std::vector<Grant> grants;
  std::vector<std::uint8_t> default_window_icon;  // PNG bytes; empty when there is none
};

// Parses the configuration compiled into the program.
Result<AppConfig> load_builtin_config();

}  // namespace tovira::app
