#pragma once

#include <future>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/app_context.hpp"
#include "app/application.hpp"
#include "platform/fake/fake_backend.hpp"

namespace tovira::testing {

// Replaces std::cerr for the life of the object.
class CapturedStderr {
 public:
  CapturedStderr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedStderr() { std::cerr.rdbuf(old_); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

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

  // Invokes as a page of `label` would and waits for the answer, running the main thread's
  // posted work meanwhile (and what is posted until the answer).
  Result<Json> invoke(const std::string& label, const std::string& name,
                      Json args = Json::object());
};

}  // namespace tovira::testing
