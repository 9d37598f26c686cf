#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.hpp"

namespace tovira::platform::fake {

class FakeFramework;

// Shared by every fake service: the ordered call log and the failures a test injects.
struct FakeWorld {
  std::mutex mutex;
  std::vector<std::string> calls;
  // Operations that fail, e.g. "create_window", "emit"; "create_window <label>" for one label.
  std::set<std::string> failing;
  std::map<std::string, int> fail_next;   // operations that fail this many more times, then work
  bool tray_host = false;                 // something can show a tray icon: create_tray succeeds
  bool tray_present = false;              // a tray icon exists
  bool secondary_instance = false;        // acquire() answers "another instance runs"
  std::set<std::string> taken_shortcuts;  // held by another application (any spelling)
  std::vector<std::string> registered_shortcuts;  // by this program, in registration order
  // The global shortcut service's handler, to press and release a shortcut as the user would.
  std::function<void(std::string_view, ShortcutEvent)> shortcut_handler;
  bool autostart_enabled = false;  // the system's start-at-login registration
  std::optional<int> exit_code;
  // Settings files: the in-memory copies and what the last save of each wrote.
  std::map<std::string, Json> settings_memory;
  std::map<std::string, Json> settings_saved;
  std::chrono::milliseconds settings_save_time{0};  // a slow disk: each save takes this long
  // The running instance's second-launch handler, to act as a second launch.
  std::function<void(std::vector<std::string>, std::string)> second_launch;
  // What the user does while the loop runs (after it is ready); exit() ends it.
  std::function<void(FakeFramework&)> while_running;

  void record(std::string call);
  bool fails(const std::string& operation);
  std::vector<std::string> log();
};

struct FakeWindow {
  WindowSpec spec;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool page_loading = false;  // its page has started loading
  std::vector<std::pair<std::string, Json>> events;
  // The events its page has listeners for, with how many: as on a real page, the page stops
  // hearing an event only when its last listener goes.
  std::map<std::string, int, std::less<>> listening;
  std::uint64_t serial = 0;  // tells this window from a later one with the same label
};

struct FakeTray {
  TraySpec spec;  // its menu is the current one
};

// An in-memory framework: windows are records, the event loop runs on_ready and then the posted
// tasks until exit() is called or nothing is left to do.
class FakeFramework : public Framework {
 public:
  explicit FakeFramework(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}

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
  // Heard when the window's page listens for `event` (see listen()); an injected "emit" failure
  // leaves it unheard, as a send that never reached the page.
  void emit_to_page(std::string_view label, std::string_view event, const Json& payload,
                    ReceiptHandler on_receipt) override;
  Status start_dragging(std::string_view label) override;
  Status create_tray(TraySpec spec) override;
  bool tray_exists(std::string_view id) override;
  Status set_tray_menu(std::string_view id, TrayMenu menu) override;
  void exit(int code) override;
  void close_windows_for_exit() override;
  bool post_to_main(std::function<void()> task) override;
  // Kept until let_time_pass() has moved the fake clock past its delay.
  void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void set_invoke_handler(InvokeHandler handler) override;
  void set_window_event_handler(WindowEventHandler handler) override;
  int run(std::function<void()> on_ready) override;

  // Test helpers: act as a page or the user would.
  void invoke(std::string label, std::string name, Json args, Reply reply);
  // The page of `label` subscribes to `event` as the real page does: it asks the host
  // ("plugin:event|listen") and, once the host agrees, its listener is in place from a later
  // main-thread iteration. unlisten() drops the listener at once, then tells the host.
  void listen(std::string label, std::string event);
  void unlisten(std::string label, std::string event);
  CloseDecision request_close(std::string_view label);
  // Delivers any other window event (focus changes) to the window-event handler.
  void window_event(std::string_view label, WindowEvent event);
  void minimize(std::string_view label);
  // The window's page has finished loading: runs its page-load hook (when it had started).
  void finish_loading(std::string_view label);
  std::optional<FakeWindow> window(std::string_view label);
  void run_posted();
  // Moves the fake clock on by `span`: the tasks of post_to_main_after now due run, earliest
  // first, with what they post (a task they add runs too when it is due by then).
  void let_time_pass(std::chrono::milliseconds span = std::chrono::hours(24));
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // The tray icon as created, with its current menu; act on it as the user would.
  std::optional<TraySpec> tray();
  void choose_tray_item(std::string_view item_id);
  void tray_icon_event(const TrayIconEvent& event);

 private:
  Status op(std::string_view name, std::string_view label, std::function<void(FakeWindow&)> f);

  std::shared_ptr<FakeWorld> world_;
  // Like the real backend, windows are reached only from the thread that built the framework.
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::uint64_t windows_made_ = 0;  // main thread only
  std::vector<std::function<void()>> posted_;
  // Main thread only: the fake clock and the delayed tasks by when they are due.
  std::chrono::milliseconds now_{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> later_;
  std::optional<TraySpec> tray_;  // main thread only
  InvokeHandler invoke_handler_;
  WindowEventHandler window_handler_;
};

// Every platform service in memory; `world` lets the test see calls and inject failures.
Backend make_fake_backend(std::shared_ptr<FakeWorld> world);

}  // namespace tovira::platform::fake
