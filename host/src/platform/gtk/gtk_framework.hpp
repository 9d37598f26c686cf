#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/framework.hpp"
#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"
#include "platform/gtk/webview_window.hpp"

namespace tovira::platform::gtk {

// GTK main loop plus WebKitGTK windows by label. Built, used and destroyed on the main thread;
// only post_to_main and exit may be called from other threads.
class GtkFramework : public Framework {
 public:
  GtkFramework(BackendOptions options, AppOrigin origin, std::string data_dir,
               std::string cache_dir);
  ~GtkFramework() override;

  // The window-state service; not owned, outlives nothing: cleared before it goes away.
  void set_geometry_keeper(GeometryKeeper* keeper) { keeper_ = keeper; }

  Status initialize() override;
  Status create_window(const WindowSpec& spec) override;
  bool window_exists(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status unminimize(std::string_view label) override;
  Status focus(std::string_view label) override;
  Status destroy(std::string_view label) override;
  Status load_page(std::string_view label) override;
  Status set_title(std::string_view label, std::string_view title) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<bool> is_focused(std::string_view label) override;
  Status emit(std::string_view label, std::string_view event, const Json& payload) override;
  Status emit_all(std::string_view event, const Json& payload) override;
  void emit_to_page(std::string_view label, std::string_view event, const Json& payload,
                    ReceiptHandler on_receipt) override;
  Status start_dragging(std::string_view label) override;
  Status create_tray(TraySpec spec) override;
  bool tray_exists(std::string_view id) override;
  Status set_tray_menu(std::string_view id, TrayMenu menu) override;
  void exit(int code) override;
  void close_windows_for_exit() override;
  bool post_to_main(std::function<void()> task) override;
  void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void set_invoke_handler(InvokeHandler handler) override;
  void set_window_event_handler(WindowEventHandler handler) override;
  int run(std::function<void()> on_ready) override;

  // The view of a window, for tests that drive pages directly; null when there is none.
  WebKitWebView* webview(std::string_view label);
  // The main thread's queue, for services that hand work to it from their own threads.
  std::shared_ptr<MainQueue> main_queue() const { return main_; }
  // Whether exit() was requested, and with which code.
  std::optional<int> exit_requested() const { return exit_code_; }

 private:
  Result<WebviewWindow*> find(std::string_view label);
  std::unique_ptr<WebviewWindow> make_window(const WindowSpec& spec);
  WebKitWebView* automation_view();
  WebKitWebView* related_view(std::string_view group);
  WindowHooks hooks();
  void forget(std::string label, WindowGeometry last);
  static gboolean reap(gpointer self);
  void close_all_windows();

  BackendOptions options_;
  AppOrigin origin_;
  std::string data_dir_;
  std::string cache_dir_;
  GObjectRef<WebKitWebContext> context_;
  GMainLoop* loop_ = nullptr;
  std::shared_ptr<MainQueue> main_ = MainQueue::create();
  std::map<std::string, std::unique_ptr<WebviewWindow>, std::less<>> windows_;
  // Destroyed windows wait here for the reaper, an idle source, to free them.
  std::vector<std::unique_ptr<WebviewWindow>> doomed_;
  guint reaper_ = 0;
  InvokeHandler invoke_;
  WindowEventHandler window_events_;
  GeometryKeeper* keeper_ = nullptr;
  std::optional<int> exit_code_;
  bool compositing_ = true;  // chosen at initialisation for every view
  bool main_view_handed_out_ = false;
  bool windows_closed_for_exit_ = false;
  int automation_windows_ = 0;
  GtkTray tray_{main_};
};

}  // namespace tovira::platform::gtk
