#pragma once

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/dispatcher.hpp"
#include "platform/framework.hpp"

namespace tovira::app {

// Runs `f` (giving a Status or a Result) on the main thread and waits for its answer. For work
// on a run-time or blocking-pool thread that needs windows or another main-thread service;
// never call it on the main thread, which would wait for itself. When the loop has ended, or
// ends before `f` runs, the answer is the closing message.
template <class F>
auto call_on_main(platform::Framework& framework, F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  auto answer = std::make_shared<std::promise<R>>();
  auto future = answer->get_future();
  // The task alone owns the promise: a task dropped unrun breaks it, which ends the wait.
  bool posted = framework.post_to_main(
      [answer = std::move(answer), f = std::move(f)]() mutable { answer->set_value(f()); });
  if (!posted) return fail(std::string(kClosing));
  try {
    return future.get();
  } catch (const std::future_error&) {
    return fail(std::string(kClosing));
  }
}

}  // namespace tovira::app
