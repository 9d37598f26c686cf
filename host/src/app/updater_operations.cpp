/*
 * Connects the page's update commands to the updater. Each invocation becomes a coroutine that
 * runs the blocking operation on the pool and then answers through its reply. Progress events take
 * another path, posted to the main thread and emitted to the window that made the call.
 */
#include "app/updater_operations.hpp"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <chrono>

#include "app/app_context.hpp"
#include "app/events.hpp"

namespace tovira::app {
namespace {

// The check's optional arguments: "headers" (an object of strings), "timeout" (milliseconds),
// "proxy" (a URL) and "target".
Result<updater::CheckOptions> check_options(const Json& args) {
  // An absent or null argument keeps its default, while one of the wrong type fails the whole
  // check.
  updater::CheckOptions options;
  if (!args.is_object()) return options;
  auto bad = [](std::string_view name, std::string_view expected) {
    return fail("invalid args `" + std::string(name) + "` for command `check`: expected " +
                std::string(expected));
  };
  if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) return bad("headers", "an object of strings");
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string()) return bad("headers", "an object of strings");
      options.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
    // Negative numbers and fractions are refused here, as neither is stored as an unsigned
    // integer.
    if (!it->is_number_unsigned()) return bad("timeout", "a whole number of milliseconds");
    // Capped at one day, 86,400,000 ms, which also keeps a huge value from overflowing the signed
    // duration. A 0 passes through and means no limit.
    options.timeout = std::chrono::milliseconds(
        std::min<std::uint64_t>(it->get<std::uint64_t>(), 24ull * 3600 * 1000));
  }
  if (auto it = args.find("proxy"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return bad("proxy", "a URL");
    options.proxy = it->get<std::string>();
  }
  if (auto it = args.find("target"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || it->get<std::string>().empty()) return bad("target", "a name");
    options.target = it->get<std::string>();
  }
  return options;
}

Result<Json> as_null(Status s) {
  return s ? Result<Json>(nullptr) : fail(s.error());
}

Result<Json> run(AppContext& app, std::string op, const platform::Invocation& invocation) {
  auto& updater = *app.updater;
  auto& fw = *app.backend.framework;
  std::string label = invocation.window_label;
  // The event and the label are copied into the posted task because it runs later, when the
  // originals may be gone. The framework is held by reference and must outlive the task.
  updater::EventSink progress = [&fw, label](const Json& event) {
    fw.post_to_main(
        [&fw, label, event] { (void)emit_event(fw, label, "updater:progress", event); });
  };
  if (op == "check") {
    auto options = check_options(invocation.args);
    if (!options) return fail(options.error());
    return updater.check(*options);
  }
  if (op == "download") return as_null(updater.download(progress));
  if (op == "install") return as_null(updater.install());
  if (op == "download_and_install") return as_null(updater.download_and_install(progress));
  return fail("Command plugin:updater|" + op + " not found");
}

// Parameters are taken by value because the coroutine outlives the call that creates it. They live
// in its frame, which is why the blocking task may refer to `op` and `invocation` while this is
// suspended.
asio::awaitable<void> run_operation(AppContext& app, std::string op,
                                    platform::Invocation invocation, platform::Reply reply) {
  auto result = co_await support::run_blocking(
      app.runtime.blocking_pool(), [&app, &op, &invocation] { return run(app, op, invocation); });
  reply(std::move(result));
}

}  // namespace

UpdaterOperation make_updater_operations(AppContext& app) {
  return [&app](std::string_view op, platform::Invocation invocation, platform::Reply reply) {
    std::string name(op);
    // Copied before the move below, which empties `reply` whether or not the task is accepted.
    auto closing = reply;  // answers when the task was never started
    if (!app.runtime.spawn(
            run_operation(app, std::move(name), std::move(invocation), std::move(reply))))
      closing(fail(std::string(kClosing)));
  };
}

}  // namespace tovira::app
