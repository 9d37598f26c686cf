#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.hpp"
#include "platform/framework.hpp"
#include "support/runtime.hpp"

namespace tovira::app {

// The answer to a call that arrives while the program is ending.
inline constexpr std::string_view kClosing = "O Tovira Desktop está sendo encerrado.";

// A call of a command with its explicit arguments already decoded.
struct CommandCall {
  std::string window_label;
  Json args;
  // Numbers the calls in the order the dispatcher received them (later calls get larger
  // ones): tasks on the run time may start in another order.
  std::uint64_t arrival = 0;
};

using MainBody = std::function<Result<Json>(const CommandCall&)>;
using AsyncBody = std::function<asio::awaitable<Result<Json>>(CommandCall)>;

struct Command {
  std::string_view name;
  CommandThread thread;
  std::vector<ArgSpec> args;
  MainBody main;    // for CommandThread::Main
  AsyncBody async;  // for CommandThread::Async
};

// Routes the program's own commands by exact, case-sensitive name. Main-thread commands run
// inline (the caller is on the main thread); the others run as tasks on the run time.
class Dispatcher {
 public:
  Dispatcher(support::Runtime& runtime, std::vector<Command> commands);

  const Command* find(std::string_view name) const;
  void dispatch(platform::Invocation invocation, platform::Reply reply) const;

 private:
  support::Runtime& runtime_;
  std::vector<Command> commands_;
  mutable std::atomic<std::uint64_t> arrivals_{0};
};

}  // namespace tovira::app
