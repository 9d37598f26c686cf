#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/framework.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/reload_budget.hpp"
#include "platform/gtk/window_geometry.hpp"
#include "platform/window_spec.hpp"

namespace tovira::platform::gtk {

class AppOrigin;

// What a window tells its owner; all calls on the main thread.
struct WindowHooks {
  std::function<CloseDecision(const std::string& label)> close_requested;
  std::function<void(const std::string& label, bool focused)> focus_changed;
  std::function<void(const std::string& label, const WindowGeometry&)> destroyed;
  PageBridge::CallSink invoke;
};

struct WindowSetup {
  WebKitWebContext* context = nullptr;
  const AppOrigin* origin = nullptr;
  bool automation = false;  // the view may be driven by WebKitWebDriver
  bool dev_tools = false;
  bool compositing = true;  // false: pages are painted without GL compositing
  std::optional<WindowGeometry> restored;
  std::shared_ptr<MainQueue> main;   // where answers to the page's calls are delivered
  WebKitWebView* related = nullptr;  // a live view whose web process the new view joins
};

// One toplevel GTK window holding one web view that shows a page of the app origin.
class WebviewWindow {
 public:
  WebviewWindow(const WindowSpec& spec, const WindowSetup& setup, WindowHooks hooks);
  ~WebviewWindow();
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  const std::string& label() const { return label_; }
  const std::string& process_group() const { return process_group_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool alive() const { return window_ != nullptr; }

  void load(const std::string& uri);
  // Keeps `uri` for load_asked(), which starts loading it once.
  void load_when_asked(std::string uri);
  void load_asked();
  void show();
  void hide();
  void unminimize();
  void focus();
  void set_title(const std::string& title);
  bool visible() const;
  bool focused() const;
  WindowGeometry geometry() const;
  // Begins a window-manager move at the pointer, as if the page's drag region was grabbed.
  Status begin_move_drag();
  // Hands a host event (its JSON text) to the page when the page belongs to the app origin.
  bool deliver_event(const std::string& detail);
  // The same, then `done` gets whether a listener of the page took it (see PageBridge::ask).
  void ask_event(const std::string& detail, std::function<void(bool heard)> done);
  // Destroys the GTK window; the destroyed hook follows.
  void destroy();

 private:
  void apply(const WindowSpec& spec, const std::optional<WindowGeometry>& restored);
  void connect_signals();
  void request_close();
  void cancel_reload();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void on_title(WebKitWebView*, GParamSpec*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean reload_after_crash(gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);

  std::string label_;
  std::string process_group_;
  const AppOrigin& origin_;
  bool automation_;
  bool maximizable_;
  bool title_follows_page_;
  std::function<void()> page_loaded_;
  std::optional<std::string> waiting_uri_;  // the page that load_asked() starts
  WindowHooks hooks_;
  PageBridge bridge_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WindowGeometry last_geometry_;
  ReloadBudget reloads_;
  guint reload_source_ = 0;  // a reload waiting for the next loop iteration
};

}  // namespace tovira::platform::gtk
