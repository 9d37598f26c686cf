#include "platform/gtk/main_thread.hpp"

#include <utility>

namespace tovira::platform::gtk {

std::shared_ptr<MainQueue> MainQueue::create() {
  return std::shared_ptr<MainQueue>(new MainQueue());
}

bool MainQueue::post(Task task) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    task = nullptr;  // released here, outside the lock: its captures may post again
    return false;
  }
  pending_.push_back(std::move(task));
  if (scheduled_) return true;
  // An idle source keeps the queue alive until it has run; attaching wakes the loop.
  scheduled_ = g_idle_source_new();
  g_source_set_priority(scheduled_, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      scheduled_, &MainQueue::drain, new std::shared_ptr<MainQueue>(shared_from_this()),
      [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
  g_source_attach(scheduled_, g_main_context_default());
  return true;
}

gboolean MainQueue::drain(gpointer data) {
  MainQueue& queue = **static_cast<std::shared_ptr<MainQueue>*>(data);
  std::deque<Task> batch;
  {
    std::lock_guard lock(queue.mutex_);
    batch.swap(queue.pending_);
    g_source_unref(std::exchange(queue.scheduled_, nullptr));
  }
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}

void MainQueue::close() {
  auto keep = shared_from_this();  // the idle source may hold the last other reference
  std::deque<Task> dropped;
  GSource* source = nullptr;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(pending_);
    source = std::exchange(scheduled_, nullptr);
  }
  if (source) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  // `dropped` is released here, outside the lock: a task's captures may post (and be refused).
}

}  // namespace tovira::platform::gtk
