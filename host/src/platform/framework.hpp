#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json.hpp"
#include "platform/tray.hpp"
#include "platform/window_spec.hpp"
#include "support/result.hpp"

namespace tovira::platform {

enum class WindowEvent { CloseRequested, Destroyed, Focused, Unfocused };
enum class CloseDecision { Allow, Prevent };

// What became of a host event sent to one window's page.
enum class EventReceipt {
  Heard,       // a listener of the page took it
  Unheard,     // no listener took it: none for that event, no page of the app, the page still
               // loading or its web process gone
  WindowGone,  // there was no such window, or it was destroyed before the page answered
};

// One call from a page: command or service operation name, its JSON arguments and who sent it.
struct Invocation {
  std::string window_label;
  std::string name;
  Json args;
};

// Answers one invocation; callable once, from any thread.
using Reply = std::function<void(Result<Json>)>;
using InvokeHandler = std::function<void(Invocation, Reply)>;
using WindowEventHandler = std::function<CloseDecision(std::string_view label, WindowEvent)>;
using ReceiptHandler = std::function<void(EventReceipt)>;

// The application framework: event loop, webview windows by label, events, tray icon, exit.
// Window operations must be called on the main thread; post_to_main and exit are safe from any
// thread.
class Framework {
 public:
  virtual ~Framework() = default;

  // Creates the event loop and the framework's own services; nothing is shown yet.
  virtual Status initialize() = 0;

  virtual Status create_window(const WindowSpec& spec) = 0;
  virtual bool window_exists(std::string_view label) = 0;
  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  virtual Status unminimize(std::string_view label) = 0;
  virtual Status focus(std::string_view label) = 0;
  virtual Status destroy(std::string_view label) = 0;
  // Starts loading the page of a window made with `load_when_asked`; does nothing more once its
  // page has started loading.
  virtual Status load_page(std::string_view label) = 0;
  virtual Status set_title(std::string_view label, std::string_view title) = 0;
  virtual Result<bool> is_visible(std::string_view label) = 0;
  virtual Result<bool> is_focused(std::string_view label) = 0;

  // Delivers a host event to every window whose label equals `label`.
  virtual Status emit(std::string_view label, std::string_view event, const Json& payload) = 0;
  // Delivers a host event to every window.
  virtual Status emit_all(std::string_view event, const Json& payload) = 0;
  // Delivers a host event to the window labelled `label` and tells whether its page took it:
  // `on_receipt` runs once on the main thread, from a later loop iteration. Main thread only;
  // once the loop has ended the receipt is dropped and never runs.
  virtual void emit_to_page(std::string_view label, std::string_view event, const Json& payload,
                            ReceiptHandler on_receipt) = 0;

  // Starts moving the window by pointer drag (frameless windows' drag regions).
  virtual Status start_dragging(std::string_view label) = 0;

  // Creates the tray icon `spec.id` (main thread); fails when no tray host can show it.
  virtual Status create_tray(TraySpec spec) = 0;
  // Safe from any thread.
  virtual bool tray_exists(std::string_view id) = 0;
  // Replaces an existing tray icon's menu. Safe from any thread: the change is carried to the
  // main thread, where a failure is dropped and the old menu stays.
  virtual Status set_tray_menu(std::string_view id, TrayMenu menu) = 0;

  // Ends the event loop; run() then returns `code`.
  virtual void exit(int code) = 0;
  // What the end of run() does to the windows, ahead of it (an installer about to replace the
  // program): each open window's geometry goes to the window-state service, which saves, then
  // every window closes. Main thread only; done once, run() then finds nothing left to do.
  virtual void close_windows_for_exit() = 0;
  // Queues `task` for the main thread; it runs from a later loop iteration, never inside this
  // call. False once the loop has ended: the task is destroyed on the caller's thread and never
  // runs, so a caller that waits for it must not wait then.
  virtual bool post_to_main(std::function<void()> task) = 0;
  // Queues `task` for the main thread once `delay` has passed (main thread only). Dropped, never
  // run, when the loop has ended by then.
  virtual void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  virtual void set_invoke_handler(InvokeHandler handler) = 0;
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;

  // Runs the event loop; `on_ready` runs once on the main thread when the loop is ready.
  virtual int run(std::function<void()> on_ready) = 0;
};

}  // namespace tovira::platform
