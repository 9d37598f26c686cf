#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tovira::platform::gtk {

// The work other threads hand to the main thread. Tasks run only on the thread that iterates
// GLib's default main context, always from a later iteration (never inside post), in the order
// they were posted. Once closed (the loop has ended) nothing runs any more: pending tasks are
// dropped on the closing thread and later posts are refused, so no GTK or WebKit call can
// happen on a worker while the main thread tears windows down.
class MainQueue : public std::enable_shared_from_this<MainQueue> {
 public:
  using Task = std::function<void()>;

  // Binds the queue to the calling thread, the one that runs the main loop.
  static std::shared_ptr<MainQueue> create();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Safe from any thread. False when the queue is closed: the task is destroyed at once, on the
  // caller's thread, and never runs, so a task must not own what only the main thread may free.
  bool post(Task task);

  // Main thread only. Drops what is pending and refuses everything posted from now on.
  void close();

  bool on_main_thread() const { return std::this_thread::get_id() == owner_; }
  // Safe from any thread. False once closed.
  bool is_open() {
    std::lock_guard lock(mutex_);
    return !closed_;
  }

 private:
  MainQueue() : owner_(std::this_thread::get_id()) {}
  static gboolean drain(gpointer self);

  const std::thread::id owner_;
  std::mutex mutex_;
  std::deque<Task> pending_;
  GSource* scheduled_ = nullptr;  // the idle source that will drain `pending_`
  bool closed_ = false;
};

}  // namespace tovira::platform::gtk
