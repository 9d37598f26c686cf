#pragma once

#include <future>
#include <memory>

#include "app/app_context.hpp"
#include "app/application.hpp"
#include "platform/fake/fake_backend.hpp"

namespace tovira::testing {

// A program started on the fake backend, its event loop already ready.
struct FakeApp {
  std::shared_ptr<platform::fake::FakeWorld> world = std::make_shared<platform::fake::FakeWorld>();
  std::unique_ptr<app::AppContext> app;
  int exit_code = -1;  // set when start-up ended the process

  explicit FakeApp(std::vector<std::string> args = {"tovira-desktop"},
                   std::function<void(platform::fake::FakeWorld&)> prepare = {});

  platform::fake::FakeFramework& framework() {
    return static_cast<platform::fake::FakeFramework&>(*app->backend.framework);
  }

  // Invokes as a page of `label` would and waits for the answer.
  Result<Json> invoke(const std::string& label, const std::string& name, Json args = Json::object());
};

}  // namespace tovira::testing
