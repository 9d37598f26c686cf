/*
 * Runs a function on a thread with its own stack size and blocks until it ends.
 */
#include "app/config_thread.hpp"

#include <pthread.h>

#include <memory>

namespace tovira::app {
namespace {

void* trampoline(void* arg) {
  // Takes ownership of the heap copy, which is freed when the work returns.
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
  (*work)();
  return nullptr;
}

}  // namespace

Status run_on_large_stack(std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return fail("unable to create thread with 8MiB stack");
  pthread_attr_setstacksize(&attr, kConfigThreadStack);
  auto* task = new std::function<void()>(std::move(work));
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, trampoline, task);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread started, so the trampoline will not free the task.
    delete task;
    return fail("unable to create thread with 8MiB stack");
  }
  // Waiting here keeps the caller's locals valid for whatever `work` captured by reference.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace tovira::app
