#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tovira::testing {

// A desktop's GlobalShortcuts backend (org.freedesktop.impl.portal.GlobalShortcuts) as the
// real xdg-desktop-portal frontend talks to it: sessions with their Session objects, bindings
// answered with the bound shortcuts and their trigger descriptions, and Activated/Deactivated
// sent on demand, as a compositor would on a key press and release. It can refuse a binding,
// leave triggers unbound (keys another application holds) or never answer. Runs on a thread
// of its own with its own main context, on the bus at `address`.
class PortalShortcutsStandin {
 public:
  static constexpr const char* kBusName = "org.freedesktop.impl.portal.desktop.toviratest";
  static constexpr const char* kDesktop = "toviratest";  // its .portal file's UseIn

  struct Bound {
    std::string id;
    std::string preferred_trigger;
    std::string description;
  };
  struct Session {
    std::string app_id;
    bool closed = false;
    std::vector<Bound> bound;
  };

  explicit PortalShortcutsStandin(const std::string& address);
  ~PortalShortcutsStandin();
  PortalShortcutsStandin(const PortalShortcutsStandin&) = delete;
  PortalShortcutsStandin& operator=(const PortalShortcutsStandin&) = delete;

  // Whether it owns its bus name.
  bool running() const { return owned_; }
  // Writes the .portal file that makes the frontend pick this backend into `folder`.
  static bool write_portal_file(const std::string& folder);

  // How bindings are answered from now on.
  void set_bind_response(guint32 response);             // 0 binds; 1 cancelled; 2 other
  void set_unbindable(std::set<std::string> triggers);  // left out of the answer
  void set_silent(bool silent);                         // BindShortcuts never answered

  std::map<std::string, Session> sessions() const;
  // Sends Activated (pressed) or Deactivated for `id` from every open session that bound it;
  // whether one had.
  bool send(const std::string& id, bool pressed);

  // Handlers of the D-Bus objects; public for the C callbacks only.
  void on_method(const char* path, const char* interface, const char* method, GVariant* parameters,
                 GDBusMethodInvocation* invocation);

 private:
  void run();
  void create_session(GVariant* parameters, GDBusMethodInvocation* invocation);
  void bind_shortcuts(GVariant* parameters, GDBusMethodInvocation* invocation);

  std::string address_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  std::map<std::string, guint> session_objects_;  // the stand-in's thread only
  std::vector<GDBusMethodInvocation*> unanswered_;
  bool owned_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable started_changed_;
  bool started_ = false;
  guint32 bind_response_ = 0;
  std::set<std::string> unbindable_;
  bool silent_ = false;
  std::map<std::string, Session> sessions_;
};

}  // namespace tovira::testing
