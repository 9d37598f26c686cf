/*
 * Imitates a window system in memory, so that tests can drive the host without a display. Window
 * operations are logged in the shared world, then checked for the right thread, an injected
 * failure and an existing label before a record changes. Work for later goes into a queue that
 * run_posted() empties, and delayed work waits on a fake clock that moves only in let_time_pass().
 * The world's mutex guards the log, the injected failures, the queue and the exit code; the window
 * records have no lock and rely on staying on the main thread.
 */
#include "platform/fake/fake_backend.hpp"

namespace tovira::platform::fake {
namespace {

constexpr const char* kNotMainThread = "window operations run on the main thread only";

}  // namespace

void FakeWorld::record(std::string call) {
  std::lock_guard lk(mutex);
  calls.push_back(std::move(call));
}

// Asking uses up a counted failure: with fail_next at 2, two calls fail and the third depends on
// `failing` alone. Callers therefore ask once per operation, and only when the answer matters.
bool FakeWorld::fails(const std::string& operation) {
  std::lock_guard lk(mutex);
  if (auto next = fail_next.find(operation); next != fail_next.end() && next->second > 0) {
    --next->second;
    return true;
  }
  return failing.contains(operation);
}

// Returns a copy, so the caller can read it while other threads go on recording.
std::vector<std::string> FakeWorld::log() {
  std::lock_guard lk(mutex);
  return calls;
}

Status FakeFramework::initialize() {
  world_->record("framework.initialize");
  if (world_->fails("initialize")) return fail("no display");
  return {};
}

// The call is recorded first, so the log also shows attempts that fail. The thread check comes
// before fails(), so a call from the wrong thread uses up no counted failure, and `f` runs only
// for a window that exists.
Status FakeFramework::op(std::string_view name, std::string_view label,
                         std::function<void(FakeWindow&)> f) {
  world_->record(std::string(name) + " " + std::string(label));
  if (!on_main_thread()) return fail(kNotMainThread);
  if (world_->fails(std::string(name))) return fail(std::string(name) + " failed");
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("window " + std::string(label) + " not found");
  f(it->second);
  return {};
}

Status FakeFramework::create_window(const WindowSpec& spec) {
  world_->record("create_window " + spec.label + (spec.visible ? " visible" : " hidden"));
  if (!on_main_thread()) return fail(kNotMainThread);
  if (world_->fails("create_window") || world_->fails("create_window " + spec.label))
    return fail("could not create the window");
  // A label in use is refused rather than replaced, and the refused attempt takes no serial.
  if (windows_.contains(spec.label)) return fail("a window labelled " + spec.label + " exists");
  // The values follow the field order of FakeWindow, so the two must change together. A new window
  // has focus only if it is also visible, and its page counts as loading unless it waits for
  // load_page(). Serials start at 1, which leaves 0 for "no window" in emit_to_page().
  FakeWindow w{spec, spec.visible,   spec.visible && spec.focus, false, !spec.load_when_asked, {},
               {},   ++windows_made_};
  windows_.emplace(spec.label, std::move(w));
  return {};
}

// Off the main thread the answer is false even for a window that exists.
bool FakeFramework::window_exists(std::string_view label) {
  return on_main_thread() && windows_.contains(label);
}

Status FakeFramework::show(std::string_view label) {
  return op("show", label, [](FakeWindow& w) { w.visible = true; });
}
Status FakeFramework::hide(std::string_view label) {
  return op("hide", label, [](FakeWindow& w) { w.visible = w.focused = false; });
}
Status FakeFramework::unminimize(std::string_view label) {
  return op("unminimize", label, [](FakeWindow& w) { w.minimized = false; });
}
Status FakeFramework::focus(std::string_view label) {
  // Focusing a hidden or minimized window succeeds but leaves it unfocused, so callers must show
  // and unminimize it first. Other windows keep their own flag.
  return op("focus", label, [](FakeWindow& w) { w.focused = w.visible && !w.minimized; });
}
Status FakeFramework::destroy(std::string_view label) {
  auto status = op("destroy", label, [](FakeWindow&) {});
  // Erased only after op() has returned, because op() still holds a reference to the record while
  // its callback runs.
  if (status) windows_.erase(windows_.find(label));
  return status;
}
Status FakeFramework::load_page(std::string_view label) {
  return op("load_page", label, [](FakeWindow& w) { w.page_loading = true; });
}
Status FakeFramework::set_title(std::string_view label, std::string_view title) {
  return op("set_title", label, [&](FakeWindow& w) { w.spec.title = title; });
}
Result<bool> FakeFramework::is_visible(std::string_view label) {
  if (!on_main_thread()) return fail(kNotMainThread);
  auto it = windows_.find(label);
  // The label is looked up first, so a missing window uses up no counted failure.
  if (it == windows_.end() || world_->fails("is_visible")) return fail("no window");
  return it->second.visible && !it->second.minimized;
}
Result<bool> FakeFramework::is_focused(std::string_view label) {
  if (!on_main_thread()) return fail(kNotMainThread);
  auto it = windows_.find(label);
  if (it == windows_.end() || world_->fails("is_focused")) return fail("no window");
  return it->second.focused;
}

Status FakeFramework::emit(std::string_view label, std::string_view event, const Json& payload) {
  world_->record("emit " + std::string(label) + " " + std::string(event) + " " + payload.dump());
  if (!on_main_thread()) return fail(kNotMainThread);
  if (world_->fails("emit")) return fail("emit failed");
  // A missing window is not an error here: the call succeeds and nothing is stored.
  if (auto it = windows_.find(label); it != windows_.end())
    it->second.events.emplace_back(event, payload);
  return {};
}

Status FakeFramework::emit_all(std::string_view event, const Json& payload) {
  world_->record("emit_all " + std::string(event) + " " + payload.dump());
  if (!on_main_thread()) return fail(kNotMainThread);
  if (world_->fails("emit")) return fail("emit failed");
  for (auto& [label, w] : windows_) w.events.emplace_back(event, payload);
  return {};
}

void FakeFramework::emit_to_page(std::string_view label, std::string_view event,
                                 const Json& payload, ReceiptHandler on_receipt) {
  world_->record("emit_to_page " + std::string(label) + " " + std::string(event) + " " +
                 payload.dump());
  if (!on_main_thread()) return;
  // The receipt starts at the worst case and improves: a window makes it Unheard, and a listener
  // for this event makes it Heard. An event without a listener is still stored in the window's
  // list.
  auto receipt = EventReceipt::WindowGone;
  std::uint64_t serial = 0;
  if (auto it = windows_.find(label); it != windows_.end()) {
    serial = it->second.serial;
    receipt = EventReceipt::Unheard;
    if (!world_->fails("emit")) {
      it->second.events.emplace_back(event, payload);
      if (it->second.listening.contains(event)) receipt = EventReceipt::Heard;
    }
  }
  // The page answers later; by then its window may be gone.
  post_to_main(
      [this, label = std::string(label), serial, receipt, on_receipt = std::move(on_receipt)] {
        auto it = windows_.find(label);
        // The serial tells the addressed window from a later one with the same label. If there was
        // no window at sending, serial is 0 and matches none, so the answer stays WindowGone.
        bool same = it != windows_.end() && it->second.serial == serial;
        on_receipt(same ? receipt : EventReceipt::WindowGone);
      });
}

Status FakeFramework::start_dragging(std::string_view label) {
  return op("start_dragging", label, [](FakeWindow&) {});
}

Status FakeFramework::create_tray(TraySpec spec) {
  world_->record("create_tray " + spec.id);
  std::lock_guard lk(world_->mutex);
  // Reads `failing` directly because fails() would lock the mutex already held here. Counted
  // failures in fail_next therefore do not apply to this operation.
  if (world_->failing.contains("create_tray") || !world_->tray_host)
    return fail("no system tray is available");
  if (world_->tray_present) return fail("a tray icon " + spec.id + " already exists");
  world_->tray_present = true;
  tray_ = std::move(spec);
  return {};
}

bool FakeFramework::tray_exists(std::string_view id) {
  std::lock_guard lk(world_->mutex);
  return world_->tray_present && id == "tovira-tray";
}

Status FakeFramework::set_tray_menu(std::string_view id, TrayMenu menu) {
  world_->record("set_tray_menu " + std::string(id));
  if (!tray_exists(id)) return fail("no tray icon " + std::string(id));
  // Like the real backends: the menu changes on the main thread.
  post_to_main([this, menu = std::move(menu)]() mutable {
    // A test can set tray_present without create_tray() having run, and then there is no stored
    // icon to update.
    if (tray_) tray_->menu = std::move(menu);
  });
  return {};
}

std::optional<TraySpec> FakeFramework::tray() {
  return tray_;
}

void FakeFramework::choose_tray_item(std::string_view item_id) {
  if (tray_ && tray_->on_menu_item) tray_->on_menu_item(item_id);
}

void FakeFramework::tray_icon_event(const TrayIconEvent& event) {
  if (tray_ && tray_->on_icon_event) tray_->on_icon_event(event);
}

void FakeFramework::exit(int code) {
  world_->record("exit " + std::to_string(code));
  std::lock_guard lk(world_->mutex);
  // The first code wins: exit(3) followed by exit(0) makes run() return 3.
  if (!world_->exit_code) world_->exit_code = code;
}

void FakeFramework::close_windows_for_exit() {
  world_->record("close_windows_for_exit");
  // Unlike request_close(), this does not ask the window-event handler, so no window can refuse.
  windows_.clear();
}

bool FakeFramework::post_to_main(std::function<void()> task) {
  std::lock_guard lk(world_->mutex);
  posted_.push_back(std::move(task));
  return true;
}

void FakeFramework::set_invoke_handler(InvokeHandler handler) {
  world_->record("framework.set_invoke_handler");
  invoke_handler_ = std::move(handler);
}

void FakeFramework::set_window_event_handler(WindowEventHandler handler) {
  world_->record("framework.set_window_event_handler");
  window_handler_ = std::move(handler);
}

void FakeFramework::post_to_main_after(std::chrono::milliseconds delay,
                                       std::function<void()> task) {
  // Tasks due at the same moment keep the order in which they were added, as a multimap places
  // equal keys last.
  later_.emplace(now_ + delay, std::move(task));
}

void FakeFramework::let_time_pass(std::chrono::milliseconds span) {
  auto until = now_ + span;
  while (!later_.empty() && later_.begin()->first <= until) {
    auto due = later_.extract(later_.begin());
    // The clock stops at each due time, so delays set by a task count from there. Moving on by 100
    // ms from 0, a task due at 40 that adds one with a delay of 50 sees it run at 90; with a delay
    // of 70 it is due at 110 and waits.
    now_ = due.key();
    post_to_main(std::move(due.mapped()));
    run_posted();
  }
  now_ = until;
}

void FakeFramework::run_posted() {
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lk(world_->mutex);
      // Taking the whole queue out lets the tasks run without the lock, which post_to_main() needs
      // when a task posts another. Such additions run in the next round, after the current batch.
      batch.swap(posted_);
    }
    if (batch.empty()) return;
    for (auto& task : batch) task();
  }
}

int FakeFramework::run(std::function<void()> on_ready) {
  world_->record("framework.run");
  on_ready();
  run_posted();
  if (world_->while_running) world_->while_running(*this);
  // Locked only after the callbacks are done, since exit() takes the same mutex.
  std::lock_guard lk(world_->mutex);
  return world_->exit_code.value_or(0);
}

void FakeFramework::invoke(std::string label, std::string name, Json args, Reply reply) {
  if (!invoke_handler_) return reply(fail("Command " + name + " not found"));
  invoke_handler_(Invocation{std::move(label), std::move(name), std::move(args)}, std::move(reply));
}

void FakeFramework::listen(std::string label, std::string event) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The listener belongs to this page: a later window under the label does not get it.
  std::uint64_t serial = it->second.serial;
  Json args{{"event", event}};
  invoke(label, "plugin:event|listen", std::move(args),
         [this, label, event, serial](Result<Json> agreed) {
           if (!agreed) return;
           post_to_main([this, label, event, serial] {
             auto it = windows_.find(label);
             if (it != windows_.end() && it->second.serial == serial) ++it->second.listening[event];
           });
         });
}

// Listeners are counted: going from 2 to 1 changes only the count, and the host is told when the
// last one goes. Without a listener for the event nothing happens.
void FakeFramework::unlisten(std::string label, std::string event) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  auto listener = it->second.listening.find(event);
  if (listener == it->second.listening.end() || --listener->second > 0) return;
  it->second.listening.erase(listener);
  invoke(std::move(label), "plugin:event|unlisten", Json{{"event", event}}, [](Result<Json>) {});
}

CloseDecision FakeFramework::request_close(std::string_view label) {
  auto decision = window_handler_(label, WindowEvent::CloseRequested);
  // Erasing by label rather than through an iterator also works when the handler has already
  // destroyed the window.
  if (decision == CloseDecision::Allow) windows_.erase(std::string(label));
  return decision;
}

void FakeFramework::window_event(std::string_view label, WindowEvent event) {
  (void)window_handler_(label, event);
}

void FakeFramework::minimize(std::string_view label) {
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.minimized = true;
    it->second.focused = false;
  }
}

// The loading flag stays set, so a second call runs the hook again. A window created with
// load_when_asked needs load_page() first.
void FakeFramework::finish_loading(std::string_view label) {
  auto it = windows_.find(label);
  // A page that never started loading cannot finish.
  if (it != windows_.end() && it->second.page_loading && it->second.spec.on_page_loaded)
    it->second.spec.on_page_loaded();
}

// Gives a snapshot: later changes to the window do not show in it.
std::optional<FakeWindow> FakeFramework::window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tovira::platform::fake
