#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// g++ 12 destroys a temporary passed by value to a coroutine twice: always pass a named
// object (std::move(x)), never a prvalue such as Foo{...}, to a coroutine parameter.

namespace tovira::support {

// The async run time: a few worker threads running coroutines, plus a pool for blocking work
// (HTTP requests, the credential store) so that awaiting tasks never block a worker.
//
// It ends in a fixed order (shut_down): no new task is accepted, running ones are asked to
// stop through stop_token() (HTTP transfers and the wait for the browser end early), every
// task is let finish, then the threads are joined. Nothing is dropped half-way, so no
// coroutine is ever destroyed while it still holds a lock or refers to state.
class Runtime {
 public:
  explicit Runtime(std::size_t workers = 2, std::size_t blocking_threads = 4);
  // Shuts down if that has not happened; waits as long as it takes.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }
  // Set once shutting down begins; long operations watch it and end early.
  std::stop_token stop_token() const { return stop_.get_token(); }

  // Starts a task that runs to completion on its own; exceptions are swallowed at the top.
  // False, and the task is never started, once shutting down has begun.
  bool spawn(asio::awaitable<void> task);

  // Refuses new tasks, asks the running ones to stop and waits up to `grace` for them to
  // finish, then joins the threads. False when work was still running at the end of `grace`
  // (a blocking call that cannot be interrupted): the threads are left running, and what the
  // tasks use must then be left alive too. Call again to wait longer.
  bool shut_down(std::chrono::milliseconds grace);

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::stop_source stop_;
  std::mutex mutex_;
  std::condition_variable workers_done_;
  bool accepting_ = true;
  std::size_t running_workers_ = 0;
  std::vector<std::thread> threads_;
};

// Runs `f` on the blocking pool and resumes the awaiting coroutine on its own executor.
template <class F>
auto run_blocking(asio::thread_pool& pool, F f) -> asio::awaitable<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto ex = co_await asio::this_coro::executor;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(
      [&pool, ex, f = std::move(f)](auto handler) mutable {
        asio::post(pool, [handler = std::move(handler), f = std::move(f), ex]() mutable {
          R result = f();
          asio::post(ex, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
        });
      },
      asio::use_awaitable);
}

}  // namespace tovira::support
