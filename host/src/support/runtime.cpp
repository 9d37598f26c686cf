#include "support/runtime.hpp"

namespace tovira::support {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking_threads), running_workers_(workers) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i)
    threads_.emplace_back([this] {
      io_.run();  // returns once no task is left and the guard is gone
      std::lock_guard lock(mutex_);
      --running_workers_;
      workers_done_.notify_all();
    });
}

Runtime::~Runtime() {
  while (!shut_down(std::chrono::hours(1))) {
  }
}

bool Runtime::spawn(asio::awaitable<void> task) {
  std::lock_guard lock(mutex_);  // held so that no task slips in after the guard is gone
  if (!accepting_) return false;
  asio::co_spawn(io_, std::move(task), [](std::exception_ptr) {});
  return true;
}

bool Runtime::shut_down(std::chrono::milliseconds grace) {
  {
    std::unique_lock lock(mutex_);
    if (accepting_) {
      accepting_ = false;
      stop_.request_stop();
      guard_.reset();
    }
    if (!workers_done_.wait_for(lock, grace, [this] { return running_workers_ == 0; }))
      return false;
  }
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  blocking_.join();  // every blocking job was awaited by a task that has finished
  return true;
}

}  // namespace tovira::support
