/*
 * Starts the application on a fake backend built over a world the test can inspect, and sends it
 * commands as a page would.
 */
#include "test_app.hpp"

#include <chrono>

#include "assets/embedded_table.hpp"

namespace tovira::testing {

FakeApp::FakeApp(std::vector<std::string> args,
                 std::function<void(platform::fake::FakeWorld&)> prepare) {
  if (prepare) prepare(*world);
  app::LaunchInfo launch{std::move(args), "/", assets::embedded_assets(), false, ""};
  auto built = app::build_application(
      [this](const platform::BackendOptions&) { return platform::fake::make_fake_backend(world); },
      std::move(launch));
  // A start that ends in an exit code leaves `app` null, so framework() and invoke() may be used
  // only when `exit_code` is still -1.
  if (auto* code = std::get_if<int>(&built)) {
    exit_code = *code;
    return;
  }
  app = std::move(std::get<std::unique_ptr<app::AppContext>>(built));
  app->backend.framework->run([this] { app::on_ready(*app); });
}

Result<Json> FakeApp::invoke(const std::string& label, const std::string& name, Json args) {
  auto answer = std::make_shared<std::promise<Result<Json>>>();
  auto future = answer->get_future();
  framework().invoke(label, name, std::move(args),
                     [answer](Result<Json> r) { answer->set_value(std::move(r)); });
  // On the fake's main thread, run what commands post to it while they wait.
  if (!framework().on_main_thread()) return future.get();
  // Blocking on the future here would deadlock with a command that waits for work it posted to
  // this thread, so short waits alternate with running that work.
  while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    framework().run_posted();
  framework().run_posted();
  return future.get();
}

}  // namespace tovira::testing
