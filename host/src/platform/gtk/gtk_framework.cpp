/*
 * Runs the GTK main loop and keeps the webview windows in a map by label, reached on the main
 * thread only. A successful initialize() must come before any window, because it makes the web
 * context that make_window() lends to each one. Windows report back through hooks(); a destroyed
 * one leaves the map at once but is freed later by an idle callback. Other threads get in through
 * the main queue, which run() closes before it tears the windows down.
 */
#include "platform/gtk/gtk_framework.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/bridge_scripts.hpp"
#include "platform/gtk/library_preload.hpp"
#include "platform/gtk/rendering_policy.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/gtk/web_process_module.hpp"

namespace tovira::platform::gtk {

namespace {

std::unexpected<std::string> not_found(std::string_view label) {
  return fail("window not found: " + std::string(label));
}

constexpr const char* kNotMainThread = "window operations run on the main thread only";

}  // namespace

GtkFramework::GtkFramework(BackendOptions options, AppOrigin origin, std::string data_dir,
                           std::string cache_dir)
    : options_(std::move(options)),
      origin_(std::move(origin)),
      data_dir_(std::move(data_dir)),
      cache_dir_(std::move(cache_dir)) {}

GtkFramework::~GtkFramework() {
  keeper_ = nullptr;
  main_->close();  // posted tasks may refer to what is being destroyed
  close_all_windows();
  // The idle source holds a bare pointer to this object, so it must go first; the windows it would
  // have freed are then freed here.
  if (reaper_) g_source_remove(reaper_);
  doomed_.clear();
  if (loop_) g_main_loop_unref(loop_);
}

Status GtkFramework::initialize() {
  // The loop is created last, so it marks a completed set-up: run() may call this again at no
  // cost, while a failed attempt is repeated in full.
  if (loop_) return {};
  // Before GTK starts threads that read the environment.
  auto preloaded = preload_for_web_processes();
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  g_set_prgname(options_.app_id.c_str());
  if (!g_get_application_name()) g_set_application_name(options_.product_name.c_str());
  // Needs the display opened above. The resulting variables are set before the web context exists,
  // so that the web processes inherit them.
  auto facts = gather_rendering_facts(gdk_display_get_default());
  auto rendering = choose_rendering(facts);
  compositing_ = rendering.compositing;
  std::string told;
  for (const auto& v : apply_webkit_environment(rendering, facts))
    told += " " + v.name + "=" + v.value;
  if (!preloaded.empty()) told += " LD_PRELOAD=" + preloaded;
  g_log("Tovira", G_LOG_LEVEL_DEBUG, "rendering: %s, because %s; WebKit told:%s",
        compositing_ ? "WebKit's default (GL compositing)" : "compositing off",
        rendering.reason.c_str(), told.empty() ? " nothing" : told.c_str());
  // Null when the variable is unset; an empty text is passed on in that case.
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  auto module_dir = install_web_process_module(
      bridge_extension_module(), web_process_module_base(options_.app_id, runtime ? runtime : ""));
  if (!module_dir) return fail("cannot set up the pages' bridge: " + module_dir.error());
  WebContextOptions web{.data_dir = data_dir_,
                        .cache_dir = cache_dir_,
                        .web_process_module_dir = *module_dir,
                        .app_origin = origin_.origin(),
                        .automation = options_.automation,
                        .product_name = options_.product_name,
                        .version = options_.version,
                        .automation_view = [this] { return automation_view(); }};
  // With a dev server as the origin, the context gets no asset server.
  if (origin_.serves_table()) web.serve = options_.serve_asset;
  context_ = make_web_context(std::move(web));
  loop_ = g_main_loop_new(nullptr, FALSE);
  return {};
}

// The hooks capture `this` and look up the handlers at the time of each event, so a handler set
// after a window was made still serves that window.
WindowHooks GtkFramework::hooks() {
  return WindowHooks{
      .close_requested =
          [this](const std::string& label) {
            if (!window_events_) return CloseDecision::Allow;
            return window_events_(label, WindowEvent::CloseRequested);
          },
      .focus_changed =
          [this](const std::string& label, bool focused) {
            if (window_events_) {
              window_events_(label, focused ? WindowEvent::Focused : WindowEvent::Unfocused);
            }
          },
      .destroyed = [this](const std::string& label,
                          const WindowGeometry& last) { forget(label, last); },  // copies both
      .invoke =
          [this](Invocation call, Reply reply) {
            // Answered even without a handler, so that the page's call does not stay pending.
            if (!invoke_) return reply(fail("Command " + call.name + " not found"));
            invoke_(std::move(call), std::move(reply));
          },
  };
}

// Builds a window but neither loads a page nor adds it to windows_; the callers do both. The
// search for a related view therefore never meets the new window itself.
std::unique_ptr<WebviewWindow> GtkFramework::make_window(const WindowSpec& spec) {
  WindowSetup setup{context_.get(),
                    &origin_,
                    options_.automation,
                    !origin_.serves_table(),
                    compositing_,
                    keeper_ ? keeper_->restore(spec.label) : std::nullopt,
                    main_,
                    related_view(spec.process_group)};
  return std::make_unique<WebviewWindow>(spec, setup, hooks());
}

Status GtkFramework::create_window(const WindowSpec& spec) {
  if (!main_->on_main_thread()) return fail(kNotMainThread);
  if (!context_) return fail("the framework is not initialised");
  // A label stays taken until forget() erases its entry, even when find() already reports the
  // window as missing because it is no longer alive.
  if (windows_.contains(spec.label)) {
    return fail("a window labelled " + spec.label + " already exists");
  }
  auto window = make_window(spec);
  if (spec.load_when_asked)
    window->load_when_asked(origin_.page_uri(spec.page));
  else
    window->load(origin_.page_uri(spec.page));
  windows_.emplace(spec.label, std::move(window));
  return {};
}

// Only windows still in the map and not yet destroyed qualify: a window being destroyed (a note
// re-created for pinning) is never related to; with none alive the group starts a fresh process.
WebKitWebView* GtkFramework::related_view(std::string_view group) {
  // An empty group means no sharing: two windows that both have an empty group are not related to
  // each other.
  if (group.empty()) return nullptr;
  for (auto& [label, window] : windows_) {
    if (window->alive() && window->process_group() == group) return window->view();
  }
  return nullptr;
}

// A WebDriver session's first view is the main window; later ones get windows of their own.
WebKitWebView* GtkFramework::automation_view() {
  // The flag is set only when the main window is really handed out. If it does not exist yet, the
  // session gets a window of its own and a later request can still receive the main one.
  if (auto main = windows_.find("main"); main != windows_.end() && !main_view_handed_out_) {
    main_view_handed_out_ = true;
    return main->second->view();
  }
  // The counter is raised before use and never reset, so the labels run "automation-1",
  // "automation-2" and do not repeat.
  WindowSpec spec{.label = "automation-" + std::to_string(++automation_windows_),
                  .title = options_.product_name};
  auto window = make_window(spec);
  WebKitWebView* view = window->view();
  window->load("about:blank");
  windows_.emplace(spec.label, std::move(window));
  return view;
}

// `label` and `last` are copies: the window that reported them is about to be freed.
void GtkFramework::forget(std::string label, WindowGeometry last) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  if (keeper_) keeper_->remember(label, last);
  // The window is still inside its own signal handler, possibly inside a call from its page
  // that asked for this destruction: free it from a later loop iteration, never from here.
  doomed_.push_back(std::move(found->second));
  windows_.erase(found);
  // One pending callback is enough: it frees every window that was added to the list before it
  // runs.
  if (!reaper_) reaper_ = g_idle_add(&GtkFramework::reap, this);
  // Called after the entry is erased, so the handler already finds the label free and may create a
  // window with the same label.
  if (window_events_) window_events_(label, WindowEvent::Destroyed);
  // Checked after the handler has run: if it replaced the last window with a new one, the map is
  // not empty and the program goes on. An exit code that is already set is left alone.
  if (windows_.empty() && !exit_code_) exit(0);
}

gboolean GtkFramework::reap(gpointer self) {
  auto* framework = static_cast<GtkFramework*>(self);
  // Cleared before anything is freed, because GLib drops this source on return: a window destroyed
  // from now on must schedule a new one.
  framework->reaper_ = 0;
  auto doomed = std::move(framework->doomed_);
  framework->doomed_.clear();
  return G_SOURCE_REMOVE;  // `doomed` is freed on the way out
}

// The common gate of the window operations: it fails off the main thread, for an unknown label and
// for a window that is still in the map but no longer alive.
Result<WebviewWindow*> GtkFramework::find(std::string_view label) {
  if (!main_->on_main_thread()) return fail(kNotMainThread);
  auto found = windows_.find(label);
  if (found == windows_.end() || !found->second->alive()) return not_found(label);
  return found->second.get();
}

WebKitWebView* GtkFramework::webview(std::string_view label) {
  auto window = find(label);
  return window ? (*window)->view() : nullptr;
}

// Also false when called off the main thread, whether or not the window exists.
bool GtkFramework::window_exists(std::string_view label) {
  return find(label).has_value();
}

// Success means only that the window was found; nothing the window's own method returns is passed
// on. A destroy that leads to forget() during the call leaves the object valid, since it is only
// moved to doomed_.
#define TOVIRA_WINDOW_OP(method, call)                  \
  Status GtkFramework::method(std::string_view label) { \
    auto window = find(label);                          \
    if (!window) return fail(window.error());           \
    (*window)->call();                                  \
    return {};                                          \
  }
TOVIRA_WINDOW_OP(show, show)
TOVIRA_WINDOW_OP(hide, hide)
TOVIRA_WINDOW_OP(unminimize, unminimize)
TOVIRA_WINDOW_OP(focus, focus)
TOVIRA_WINDOW_OP(destroy, destroy)
TOVIRA_WINDOW_OP(load_page, load_asked)
#undef TOVIRA_WINDOW_OP

Status GtkFramework::set_title(std::string_view label, std::string_view title) {
  auto window = find(label);
  if (!window) return fail(window.error());
  (*window)->set_title(std::string(title));
  return {};
}

Result<bool> GtkFramework::is_visible(std::string_view label) {
  auto window = find(label);
  if (!window) return fail(window.error());
  return (*window)->visible();
}

Result<bool> GtkFramework::is_focused(std::string_view label) {
  auto window = find(label);
  if (!window) return fail(window.error());
  return (*window)->focused();
}

// Unlike the operations above, a missing window is not an error here: the event is dropped and the
// call succeeds.
Status GtkFramework::emit(std::string_view label, std::string_view event, const Json& payload) {
  if (!main_->on_main_thread()) return fail(kNotMainThread);
  // The payload becomes compact JSON. Invalid UTF-8 in a string is replaced instead of making
  // dump() throw.
  auto detail =
      host_event_detail(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (auto window = windows_.find(label); window != windows_.end() && window->second->alive()) {
    window->second->deliver_event(detail);
  }
  return {};
}

Status GtkFramework::emit_all(std::string_view event, const Json& payload) {
  if (!main_->on_main_thread()) return fail(kNotMainThread);
  auto detail =
      host_event_detail(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  // The text is built once for all windows. The map must not change while this loop walks it.
  for (auto& [label, window] : windows_) {
    if (window->alive()) window->deliver_event(detail);
  }
  return {};
}

void GtkFramework::emit_to_page(std::string_view label, std::string_view event, const Json& payload,
                                ReceiptHandler on_receipt) {
  // Off the main thread nothing is sent and `on_receipt` never runs.
  if (!main_->on_main_thread()) return;
  auto window = find(label);
  // The view, held, tells the window that got the event from a later one with the same label.
  auto view = GObjectRef<WebKitWebView>::ref(window ? (*window)->view() : nullptr);
  // The queue closes before the framework goes: while it is open, `this` is alive.
  auto settle = [this, queue = std::weak_ptr<MainQueue>(main_), label = std::string(label),
                 view = std::move(view), on_receipt = std::move(on_receipt)](bool heard) {
    auto open = queue.lock();
    if (!open || !open->is_open()) return;
    // Holding the view keeps its address from being reused, so equal pointers mean the same
    // window. A null view means there was no window at the time of the call, which stays
    // WindowGone even if one with that label has appeared since.
    if (!view || webview(label) != view.get()) return on_receipt(EventReceipt::WindowGone);
    on_receipt(heard ? EventReceipt::Heard : EventReceipt::Unheard);
  };
  if (!window) {
    // Posted instead of called, so the receipt comes from a later loop iteration here too. The
    // null view decides the answer, not the `false`.
    main_->post([settle = std::move(settle)] { settle(false); });
    return;
  }
  auto detail =
      host_event_detail(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  (*window)->ask_event(detail, std::move(settle));
}

Status GtkFramework::start_dragging(std::string_view label) {
  auto window = find(label);
  if (!window) return fail(window.error());
  return (*window)->begin_move_drag();
}

Status GtkFramework::create_tray(TraySpec spec) {
  // The loop exists only after GTK has been initialised, which the tray icon relies on.
  if (!loop_) return fail("the framework is not initialised");
  return tray_.create(std::move(spec));
}

bool GtkFramework::tray_exists(std::string_view id) {
  return tray_.exists(id);
}

Status GtkFramework::set_tray_menu(std::string_view id, TrayMenu menu) {
  return tray_.set_menu(id, std::move(menu));
}

void GtkFramework::exit(int code) {
  if (!main_->on_main_thread()) {
    post_to_main([this, code] { exit(code); });  // refused once the loop has ended: nothing to do
    return;
  }
  // The first code wins: exit(3) followed by exit(0) makes run() return 3. Before run() there is
  // no running loop to quit, but the stored code makes run() skip it.
  if (!exit_code_) exit_code_ = code;
  if (loop_) g_main_loop_quit(loop_);
}

bool GtkFramework::post_to_main(std::function<void()> task) {
  return main_->post(std::move(task));
}

// The timer hands the task to the main queue, which refuses it once the loop has ended.
void GtkFramework::post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  // Owned by the timer and deleted by its destroy function, whether or not it fired. The weak
  // reference keeps a long delay from holding the queue alive.
  struct Later {
    std::weak_ptr<MainQueue> queue;
    std::function<void()> task;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        if (auto queue = later->queue.lock()) queue->post(std::move(later->task));
        return G_SOURCE_REMOVE;
      },
      new Later{main_, std::move(task)}, [](gpointer data) { delete static_cast<Later*>(data); });
}

void GtkFramework::set_invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
}

void GtkFramework::set_window_event_handler(WindowEventHandler handler) {
  window_events_ = std::move(handler);
}

int GtkFramework::run(std::function<void()> on_ready) {
  if (auto ready = initialize(); !ready) return 1;
  // After an earlier exit(2) the loop is not started and `on_ready` never runs, but the windows
  // are still closed below and 2 is returned.
  if (!exit_code_) {
    // GLib carries only a plain pointer, so the function lives on the heap until the source's
    // destroy function deletes it.
    auto* ready = new std::function<void()>(std::move(on_ready));
    // Runs once the loop spins, before anything else it has queued.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        ready, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_main_loop_run(loop_);
  }
  // From here on workers' posts are refused: nothing may run GTK code beside the teardown.
  main_->close();
  close_windows_for_exit();
  return exit_code_.value_or(0);
}

void GtkFramework::close_windows_for_exit() {
  // The flag is set before the work starts, so a nested call returns at once, and run() does not
  // repeat the saving after an installer has already asked for it.
  if (std::exchange(windows_closed_for_exit_, true)) return;
  if (keeper_) {
    // Geometry must be collected before close_all_windows(), which bypasses forget() and its
    // report to the keeper.
    for (auto& [label, window] : windows_) {
      if (window->alive()) keeper_->remember(label, window->geometry());
    }
    keeper_->application_exiting();
  }
  tray_.remove();
  close_all_windows();
}

void GtkFramework::close_all_windows() {
  // Emptied before any window is destroyed, so a lookup made during the destruction finds no label
  // instead of a half-destroyed window.
  auto windows = std::move(windows_);
  windows_.clear();
  windows.clear();  // destroys without the hooks
}

}  // namespace tovira::platform::gtk
