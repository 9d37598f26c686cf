/*
 * Lets coroutines take turns through an awaited lock() that yields a Guard. A free lock is taken
 * at once, otherwise a function resuming the coroutine is queued, and releasing the Guard runs the
 * oldest one. The inner std::mutex covers just the flag and the queue, and the AsyncMutex must
 * outlive its Guards and waiters.
 */
#pragma once

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace tovira::support {

// A mutex that coroutines await instead of blocking their thread. Waiters are served in
// arrival order; the holder may keep it across awaited network calls.
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      // The pointer is cleared first, so releasing twice unlocks once.
      if (owner_) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    AsyncMutex* owner_ = nullptr;
  };

  asio::awaitable<Guard> lock() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
          auto ex = asio::get_associated_executor(handler);
          // std::function needs a copyable target and the handler may be move-only, so it sits
          // behind a shared_ptr. Posting resumes the coroutine on its own executor, not inside the
          // caller of unlock().
          std::function<void()> resume =
              [ex, h = std::make_shared<decltype(handler)>(std::move(handler))]() mutable {
                asio::post(ex, [h]() mutable { std::move (*h)(); });
              };
          std::unique_lock lk(m_);
          if (!locked_) {
            locked_ = true;
            lk.unlock();
            resume();
          } else {
            waiters_.push_back(std::move(resume));
          }
        },
        asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    std::function<void()> next;
    {
      std::lock_guard lk(m_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      // locked_ stays true here, so a newcomer cannot slip in before the waiter resumes.
      next = std::move(waiters_.front());
      waiters_.pop_front();
    }
    next();  // ownership passes straight to the next waiter
  }

  std::mutex m_;
  bool locked_ = false;
  std::deque<std::function<void()>> waiters_;
};

}  // namespace tovira::support
