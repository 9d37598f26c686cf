#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::platform {

// A platform service installed at start-up; initialised in installation order once the
// framework exists. A failed initialisation ends start-up.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  virtual Status initialize() = 0;
};

// Start-at-login registration of the current user.
class Autostart : public Service {
 public:
  std::string_view name() const override { return "autostart"; }
  virtual void configure(std::string entry_name, std::vector<std::string> launch_args) = 0;
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
  // Points a registration that is on but starts another program file (a moved or replaced
  // AppImage, an older install elsewhere) at this program; changes nothing otherwise.
  virtual Status renew_if_stale() = 0;
};

// Named JSON files in the per-user application folder, one in-memory copy per file.
class SettingsStore : public Service {
 public:
  std::string_view name() const override { return "settings-store"; }
  virtual Status open(std::string_view file) = 0;
  virtual std::optional<Json> get(std::string_view file, std::string_view key) = 0;
  virtual Status set(std::string_view file, std::string_view key, Json value) = 0;
  virtual Status save(std::string_view file) = 0;
};

// Opens a URL with the system's default handler.
class Opener : public Service {
 public:
  std::string_view name() const override { return "opener"; }
  virtual Status open_url(std::string_view url) = 0;
};

// Exit and restart requests (the web client is granted neither).
class Process : public Service {
 public:
  std::string_view name() const override { return "process"; }
  virtual void request_exit(int code) = 0;
  virtual Status request_restart() = 0;
};

// Saves size and position of the windows it tracks on exit; restores them on creation.
class WindowState : public Service {
 public:
  std::string_view name() const override { return "window-state"; }
  virtual void configure(std::vector<std::string> excluded_labels, std::string file_name) = 0;
  virtual Status save_all() = 0;
};

enum class ShortcutEvent { Pressed, Released };

// System-wide keyboard shortcuts; one handler for every registered accelerator.
class GlobalShortcuts : public Service {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  using Handler = std::function<void(std::string_view accelerator, ShortcutEvent)>;
  virtual void set_handler(Handler handler) = 0;
  virtual Status register_shortcut(std::string_view accelerator) = 0;
  virtual Status unregister_shortcut(std::string_view accelerator) = 0;
};

// One running instance per application identifier.
class SingleInstance : public Service {
 public:
  std::string_view name() const override { return "single-instance"; }
  using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;
  // Primary: true and installs the handler for later launches. Secondary: hands argv and cwd
  // to the primary and answers false.
  virtual Result<bool> acquire(std::string_view app_id, std::vector<std::string> args,
                               std::string cwd, Handler on_second_launch) = 0;
};

// The update service is configured from the built-in configuration; its operations are
// reached through service invocations (see app/updater).
class UpdaterService : public Service {
 public:
  std::string_view name() const override { return "updater"; }
};

}  // namespace tovira::platform
