#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovira::testing {

// A StatusNotifierWatcher on the session bus, as a desktop panel runs it: owns
// org.kde.StatusNotifierWatcher, records the items that register and (unless told otherwise)
// says that a host shows them. Runs on a thread of its own with its own main context, so that
// an item's blocking calls from the test's main thread are answered.
class SniTestWatcher {
 public:
  struct Options {
    bool host_registered = true;
    std::function<void(const std::string& item)> on_registered;  // on the watcher's thread
  };

  explicit SniTestWatcher(Options options);
  SniTestWatcher() : SniTestWatcher(Options{}) {}
  ~SniTestWatcher();

  // Whether the name was taken (false: no session bus, or another watcher runs).
  bool running() const { return owned_; }
  std::vector<std::string> items() const;
  // Waits until `count` registrations were seen; false after a generous guard.
  bool wait_for_items(std::size_t count) const;

  // Handlers of the D-Bus object; public for the C callbacks only.
  void on_method(const char* method, const char* sender, GVariant* parameters,
                 GDBusMethodInvocation* invocation);
  GVariant* property(const char* name) const;

 private:
  void run();

  Options options_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  bool owned_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool started_ = false;
  std::vector<std::string> items_;
};

// Calls a method on the session bus from the main thread and spins the default main context
// until the answer arrives (so that objects of this process can answer). Gives the reply or
// "error: <message>" in `error`.
GVariant* call_spinning(GDBusConnection* bus, const std::string& destination,
                        const std::string& path, const std::string& interface,
                        const std::string& method, GVariant* parameters, std::string* error);

// A private connection to the session bus named by DBUS_SESSION_BUS_ADDRESS, or null.
GDBusConnection* connect_session_bus();

}  // namespace tovira::testing
