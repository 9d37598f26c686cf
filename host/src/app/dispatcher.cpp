/*
 * Takes an incoming call, finds its command by name, decodes the arguments and sends back the
 * answer. Main-thread commands are finished before dispatch returns; the others continue in
 * run_async on the run time. Tasks refer to entries of the command list, so the dispatcher must
 * outlive them.
 */
#include "app/dispatcher.hpp"

#include <exception>

namespace tovira::app {

namespace {

// A coroutine with its inputs as parameters: they live in its frame (lambda captures would not).
asio::awaitable<void> run_async(const Command& command, platform::Invocation invocation,
                                platform::Reply reply, std::uint64_t arrival) {
  auto args = decode_args(command.name, command.args, invocation.args);
  if (!args) {
    reply(fail(args.error()));
    co_return;
  }
  Result<Json> result = fail("internal error");
  // Exceptions derived from std::exception become an error answer. The reply is sent after the try
  // block, so an exception thrown by the reply itself does not cause a second one.
  try {
    CommandCall call{std::move(invocation.window_label), std::move(*args), arrival};
    result = co_await command.async(std::move(call));
  } catch (const std::exception& e) {
    result = fail(std::string("internal error: ") + e.what());
  }
  reply(std::move(result));
}

}  // namespace

Dispatcher::Dispatcher(support::Runtime& runtime, std::vector<Command> commands)
    : runtime_(runtime), commands_(std::move(commands)) {}

const Command* Dispatcher::find(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name.size() == name.size() && c.name == name) return &c;
  return nullptr;
}

void Dispatcher::dispatch(platform::Invocation invocation, platform::Reply reply) const {
  // Taken before the lookup and before any task is spawned, so the numbers follow the order of
  // receipt. The first call gets 1, and unknown names use up a number too.
  const std::uint64_t arrival = ++arrivals_;
  const Command* command = find(invocation.name);
  if (!command) {
    reply(fail("Command " + invocation.name + " not found"));
    return;
  }
  if (command->thread == CommandThread::Main) {
    auto args = decode_args(command->name, command->args, invocation.args);
    if (!args) return reply(fail(args.error()));
    reply(
        command->main(CommandCall{std::move(invocation.window_label), std::move(*args), arrival}));
    return;
  }
  // The reply travels into the task; `closing` answers when the task was never started.
  auto closing = reply;
  if (!runtime_.spawn(run_async(*command, std::move(invocation), std::move(reply), arrival)))
    closing(fail(std::string(kClosing)));
}

}  // namespace tovira::app
