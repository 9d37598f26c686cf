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
#include <cstddef>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// g++ 12 destroys a temporary passed by value to a coroutine twice: always pass a named
// object (std::move(x)), never a prvalue such as Foo{...}, to a coroutine parameter.

namespace tovira::support {

// The async run time: a few worker threads running coroutines, plus a pool for blocking work
// (HTTP requests, the credential store) so that awaiting tasks never block a worker.
class Runtime {
 public:
  explicit Runtime(std::size_t workers = 2, std::size_t blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task that runs to completion on its own; exceptions are swallowed at the top.
  void spawn(asio::awaitable<void> task);

  // Waits for running tasks to finish and joins the threads.
  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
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
