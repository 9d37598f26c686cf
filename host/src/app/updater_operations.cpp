#include "app/updater_operations.hpp"

#include <asio/co_spawn.hpp>

#include "app/app_context.hpp"
#include "app/events.hpp"

namespace tovira::app {
namespace {

updater::Headers caller_headers(const Json& args) {
  updater::Headers headers;
  if (args.is_object() && args.contains("headers") && args["headers"].is_object())
    for (const auto& [name, value] : args["headers"].items())
      if (value.is_string()) headers.emplace_back(name, value.get<std::string>());
  return headers;
}

Result<Json> as_null(Status s) { return s ? Result<Json>(nullptr) : fail(s.error()); }

Result<Json> run(AppContext& app, std::string op, const platform::Invocation& invocation) {
  auto& updater = *app.updater;
  auto& fw = *app.backend.framework;
  std::string label = invocation.window_label;
  updater::EventSink progress = [&fw, label](const Json& event) {
    fw.post_to_main([&fw, label, event] { (void)emit_event(fw, label, "updater:progress", event); });
  };
  if (op == "check") return updater.check(caller_headers(invocation.args));
  if (op == "download") return as_null(updater.download(progress));
  if (op == "install") return as_null(updater.install());
  if (op == "download_and_install") return as_null(updater.download_and_install(progress));
  return fail("Command plugin:updater|" + op + " not found");
}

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
    app.runtime.spawn(run_operation(app, std::move(name), std::move(invocation), std::move(reply)));
  };
}

}  // namespace tovira::app
