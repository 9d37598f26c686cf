#include "support/runtime.hpp"

namespace tovira::support {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(io_, std::move(task), [](std::exception_ptr) {});
}

void Runtime::stop() {
  guard_.reset();
  io_.stop();
  blocking_.stop();  // running jobs finish; queued ones are dropped
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  blocking_.join();
}

}  // namespace tovira::support
