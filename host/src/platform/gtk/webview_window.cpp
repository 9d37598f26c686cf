/*
 * Builds a toplevel GTK window around a WebKit view and ties both to the callbacks of its owner.
 * The constructor creates the two widgets, connects the signals and then applies the spec; from
 * there GTK and WebKit drive the static handlers, which get the object back through `self`. When
 * GTK destroys the window, on_destroy clears `window_`, so a null `window_` marks a window that is
 * gone. A crashed page is reloaded from an idle source kept in `reload_source_`, which must be
 * cancelled before the object goes away.
 */
#include "platform/gtk/webview_window.hpp"

#include <iostream>
#include <string_view>
#include <utility>

#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/x11_support.hpp"

namespace tovira::platform::gtk {

namespace {

// The colon is part of each prefix, so "data:text/plain,x" passes and "database:x" does not.
// on_decide_policy asks this only after the origin check has said no.
bool allowed_anywhere(std::string_view uri) {
  return uri.starts_with("about:") || uri.starts_with("data:") || uri.starts_with("blob:");
}

// Returns the view with a floating reference, which the container it is added to takes over.
// `view_` is therefore a borrowed pointer that lives as long as the window holds the view.
WebKitWebView* make_view(const WindowSetup& setup, WebKitUserContentManager* manager) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, setup.dev_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (!setup.compositing)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A related view shares the web process of the view it names and takes its context: WebKit
  // refuses both properties together.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "settings", settings,
      "is-controlled-by-automation", setup.automation,
      setup.related ? "related-view" : "web-context",
      setup.related ? static_cast<gpointer>(setup.related) : static_cast<gpointer>(setup.context),
      nullptr));
  // The view keeps its own reference to the settings, so the one from creating them is given up
  // here.
  g_object_unref(settings);
  return view;
}

// A real timestamp lets the window manager's focus-stealing rules grant the request.
guint32 present_time(GtkWindow* window) {
  return x11_server_time(gtk_widget_get_window(GTK_WIDGET(window)));
}

}  // namespace

// `hooks_` is declared before `bridge_`, so hooks_.invoke is ready when the bridge is built, while
// the parameter `hooks` has already been moved from. `origin_` is a reference: setup.origin must
// not be null and must outlive this object.
WebviewWindow::WebviewWindow(const WindowSpec& spec, const WindowSetup& setup, WindowHooks hooks)
    : label_(spec.label),
      process_group_(spec.process_group),
      origin_(*setup.origin),
      automation_(setup.automation),
      maximizable_(spec.maximizable),
      title_follows_page_(spec.title_follows_page),
      page_loaded_(spec.on_page_loaded),
      hooks_(std::move(hooks)),
      bridge_(*setup.origin, spec.label, hooks_.invoke, setup.main) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // GTK gives up its own reference to a toplevel when it is destroyed. This one keeps the pointer
  // valid until on_destroy or the destructor releases it.
  g_object_ref_sink(window_);
  view_ = make_view(setup, bridge_.content_manager());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // show() shows the toplevel alone and not its children, so the view is made visible here.
  gtk_widget_show(GTK_WIDGET(view_));
  // Before apply(): a window visible at creation is realised inside it, and its realize
  // handler must see that.
  connect_signals();
  apply(spec, setup.restored);
}

// After on_destroy has run, `window_` is null and nothing is left to release. Otherwise the
// handlers are disconnected first, so that destroying the widget here does not call on_destroy,
// and through it the owner's hook, on an object half torn down.
WebviewWindow::~WebviewWindow() {
  cancel_reload();
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

void WebviewWindow::apply(const WindowSpec& spec, const std::optional<WindowGeometry>& restored) {
  gtk_window_set_title(window_, spec.title.c_str());
  // The label tells the app's windows apart where titles change with the page (WM_WINDOW_ROLE).
  gtk_window_set_role(window_, spec.label.c_str());
  gtk_window_set_default_size(window_, spec.size.width, spec.size.height);
  if (spec.min_size) {
    // GDK_HINT_MIN_SIZE makes GTK read the two minimum fields alone; the zeros in the others set
    // no limit.
    GdkGeometry hints{};
    hints.min_width = spec.min_size->width;
    hints.min_height = spec.min_size->height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_, spec.decorations);
  gtk_window_set_keep_above(window_, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, spec.skip_taskbar);
  gtk_window_set_resizable(window_, spec.resizable);
  gtk_window_set_focus_on_map(window_, spec.focus);
  if (spec.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // Comes after the spec's values because the later call wins: a spec of 800 by 600 with a
  // restored 1024 by 700 leaves a default size of 1024 by 700.
  if (restored) {
    gtk_window_set_default_size(window_, restored->width, restored->height);
    gtk_window_move(window_, restored->x, restored->y);
  }
  // Last, so that the window is first mapped with its size, position and hints already set.
  if (spec.visible) show();
}

// Each handler is connected with `this` as its data. The disconnect calls in the destructor and
// on_destroy find handlers by that pointer, so one connected with other data would outlive the
// object.
void WebviewWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  if (title_follows_page_) g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
  // Calling an empty std::function throws, so the handler is connected only when there is a
  // callback.
  if (page_loaded_) g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

void WebviewWindow::load(const std::string& uri) {
  // Drops a page still waiting, so that a later load_asked() cannot replace this one with it.
  waiting_uri_.reset();
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebviewWindow::load_when_asked(std::string uri) {
  waiting_uri_ = std::move(uri);
}

void WebviewWindow::load_asked() {
  // The exchange empties `waiting_uri_`, so a second call does nothing. It also gives load() a
  // string of its own: load() resets `waiting_uri_` and would otherwise free the very text it was
  // passed.
  if (auto uri = std::exchange(waiting_uri_, std::nullopt)) load(*uri);
}

void WebviewWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
}
void WebviewWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
}
void WebviewWindow::unminimize() {
  gtk_window_deiconify(window_);
}

void WebviewWindow::focus() {
  gtk_window_present_with_time(window_, present_time(window_));
}

void WebviewWindow::set_title(const std::string& title) {
  gtk_window_set_title(window_, title.c_str());
}

bool WebviewWindow::visible() const {
  return gtk_widget_get_visible(GTK_WIDGET(window_));
}
bool WebviewWindow::focused() const {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return false;
  // While a key grab of ours is active (a global shortcut being pressed), GTK counts the window
  // as unfocused; the window manager's active window stays what the user sees.
  if (auto active = x11_wm_active(gtk_widget_get_window(GTK_WIDGET(window_)))) return *active;
  // Reached only when there was no answer about the active window; an answer of false has already
  // been returned above.
  return gtk_window_is_active(window_);
}

WindowGeometry WebviewWindow::geometry() const {
  // An unrealised window cannot be asked for its place on screen, so the value stored by
  // on_configure stands in. Before the first configure event that is all zeros.
  if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return last_geometry_;
  WindowGeometry now;
  gtk_window_get_position(window_, &now.x, &now.y);
  gtk_window_get_size(window_, &now.width, &now.height);
  return now;
}

Status WebviewWindow::begin_move_drag() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || !visible()) return fail("window is not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("no pointer");
  int x = 0;
  int y = 0;
  // Gives root-window coordinates, which are what gtk_window_begin_move_drag expects.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return {};
}

bool WebviewWindow::deliver_event(const std::string& detail) {
  return bridge_.deliver(view_, detail);
}

void WebviewWindow::ask_event(const std::string& detail, std::function<void(bool heard)> done) {
  bridge_.ask(view_, detail, std::move(done));
}

gboolean WebviewWindow::on_user_message(WebKitWebView* view, WebKitUserMessage* message,
                                        gpointer self) {
  return static_cast<WebviewWindow*>(self)->bridge_.receive(view, message);
}

// on_destroy runs inside this call and its hook may delete the object, so callers must not use the
// window afterwards unless they know it still exists.
void WebviewWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// A page closing itself has no default action in GTK as "delete-event" has, so the window is
// destroyed here. `window_` is tested after the hook because the hook may have destroyed the
// window itself.
void WebviewWindow::request_close() {
  if (hooks_.close_requested(label_) == CloseDecision::Allow && window_) destroy();
}

gboolean WebviewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  // Cancelling is the policy's call; allowing lets GTK destroy the window.
  return window->hooks_.close_requested(window->label_) == CloseDecision::Prevent;
}

void WebviewWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  window->cancel_reload();
  // Read while `window_` is still set, since geometry() passes it to GTK.
  WindowGeometry last = window->geometry();
  g_signal_handlers_disconnect_by_data(window->window_, window);
  // GTK's own clean-up, which removes the children, runs after the "destroy" handlers, so the view
  // still exists here.
  g_signal_handlers_disconnect_by_data(window->view_, window);
  g_object_unref(window->window_);
  // Cleared before the hook: if the hook deletes the object, the destructor sees null and does not
  // release the window a second time.
  window->window_ = nullptr;
  window->hooks_.destroyed(window->label_, last);  // may delete `window`
}

gboolean WebviewWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  window->last_geometry_ = window->geometry();
  // FALSE lets GTK's own handler run as well, which lays the content out at the new size.
  return FALSE;
}

gboolean WebviewWindow::on_focus(GtkWidget*, GdkEvent* event, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  // Serves both focus signals: `in` is 1 for focus-in and 0 for focus-out.
  window->hooks_.focus_changed(window->label_, event->focus_change.in != 0);
  return FALSE;
}

// Window functions belong to the GdkWindow, which does not exist before the widget is realised.
void WebviewWindow::on_realize(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  if (window->maximizable_) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window->window_));
  // GDK_FUNC_ALL combined with other bits means "all except those".
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
}

void WebviewWindow::on_view_close(WebKitWebView*, gpointer self) {
  static_cast<WebviewWindow*>(self)->request_close();
}

void WebviewWindow::on_title(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  const char* title = webkit_web_view_get_title(view);
  // A page without a title gives null or an empty string; the window then keeps the title it had.
  if (title && *title) gtk_window_set_title(window->window_, title);
}

void WebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // WebKit reports several stages per load, and this is the last. It also follows a load that
  // failed, so the callback does not prove that the page was shown.
  if (event == WEBKIT_LOAD_FINISHED) static_cast<WebviewWindow*>(self)->page_loaded_();
}

// A page left blank by a crashed web process comes back by itself. Every view of a shared process
// hears of the end before any reload starts a new one: the reload waits for the next iteration.
void WebviewWindow::on_web_process_terminated(WebKitWebView* view,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ended on purpose
  // A page never asked to load lost nothing; loading it when asked starts a process.
  if (!webkit_web_view_get_uri(view)) return;
  auto* window = static_cast<WebviewWindow*>(self);
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "its web process was ended for using too much memory"
                        : "its web process crashed";
  // Asked at each crash, so that a page which crashes as soon as it loads is not reloaded without
  // end.
  bool again = window->reloads_.take(ReloadBudget::Clock::now());
  std::cerr << "The page of the Tovira window " << window->label_ << " stopped: " << why;
  if (again)
    std::cerr << "; loading it again\n";
  else
    std::cerr << "; not loading it again, it stopped twice within "
              << std::chrono::duration_cast<std::chrono::seconds>(window->reloads_.gap()).count()
              << " s\n";
  // One source at a time: overwriting the id of a waiting one would leave cancel_reload() unable
  // to remove it, and it would later run with a pointer to a window that may be gone.
  if (again && !window->reload_source_)
    window->reload_source_ = g_idle_add(&WebviewWindow::reload_after_crash, window);
}

gboolean WebviewWindow::reload_after_crash(gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  // Returning G_SOURCE_REMOVE ends this source. Its id is forgotten so that cancel_reload() does
  // not remove it again and the next crash can queue a new one.
  window->reload_source_ = 0;
  webkit_web_view_reload(window->view_);
  return G_SOURCE_REMOVE;
}

// The idle source holds a bare pointer to this object, so this must run before the object or its
// view goes. GLib gives no source the id 0, which therefore means none is waiting.
void WebviewWindow::cancel_reload() {
  if (reload_source_) g_source_remove(reload_source_);
  reload_source_ = 0;
}

// Returning TRUE says the decision was made here; FALSE leaves it to WebKit's default. Requests
// for new windows are refused before `automation_` is looked at, so they fail in automated views
// too.
gboolean WebviewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || window->automation_) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A navigation without a URI matches neither test and is refused.
  if (uri && (window->origin_.contains(uri) || allowed_anywhere(uri))) return FALSE;
  // Pages of other origins never load in the app's windows.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace tovira::platform::gtk
