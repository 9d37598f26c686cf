#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "assets/embedded_table.hpp"
#include "auth/auth_test_support.hpp"
#include "auth/vault.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using namespace std::chrono_literals;

// Runs `f` and reports whether it returned within `limit`. A hang cannot be undone from
// inside the process, so it ends the test program (a failure) rather than leave `f` running
// over a finished test's objects.
bool finishes_within(std::chrono::seconds limit, const std::function<void()>& f) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::thread([f, done] {
    f();
    done->set_value();
  }).detach();
  if (finished.wait_for(limit) == std::future_status::ready) return true;
  std::fprintf(stderr, "did not finish within %llds: ending the test program\n",
               static_cast<long long>(limit.count()));
  std::fflush(nullptr);
  std::_Exit(1);
}

// Collects one command's answer without blocking the caller.
struct Answer {
  std::shared_ptr<std::promise<Result<Json>>> promise =
      std::make_shared<std::promise<Result<Json>>>();
  std::shared_future<Result<Json>> future = promise->get_future().share();
  platform::Reply reply() {
    return [p = promise](Result<Json> r) { p->set_value(std::move(r)); };
  }
  bool answered() const { return future.wait_for(0s) == std::future_status::ready; }
};

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
  auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A program whose sign-in talks to a scripted provider that answers the token request only
// after a minute: whoever asks holds the sign-in lock across that wait, far longer than the
// test waits for the exit.
class ExitUnderLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_.token = [](const authtest::ScriptedRequest&) {
      return authtest::ScriptedReply{.body = authtest::token_body("at"), .delay = 60s};
    };
    setenv("TOVIRA_DESKTOP_AUTH_ISSUER", provider_.issuer().c_str(), 1);
  }
  void TearDown() override { unsetenv("TOVIRA_DESKTOP_AUTH_ISSUER"); }

  authtest::FakeProvider provider_;
};

TEST_F(ExitUnderLoad, ARefreshHoldingTheLockAndItsWaitersEndPromptly) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.app);
  auto& credentials = *fake.app->backend.credentials;
  const auto service = fake.app->config->identity.identifier;
  ASSERT_TRUE(credentials.store(service, auth::kRefreshTokenAccount, "rt-1"));
  Answer restoring, waiting;
  fake.framework().invoke("main", "desktop_auth_session", Json::object(), restoring.reply());
  ASSERT_TRUE(eventually([&] { return provider_.count("/token") == 1; }));
  fake.framework().invoke("sticky-a", "desktop_auth_access_token", Json::object(), waiting.reply());

  EXPECT_TRUE(finishes_within(10s, [&] { EXPECT_TRUE(app::shut_down(*fake.app)); }));
  ASSERT_TRUE(restoring.answered() && waiting.answered()) << "every caller hears back";
  EXPECT_FALSE(restoring.future.get().has_value());
  EXPECT_EQ(credentials.load(service, auth::kRefreshTokenAccount), "rt-1")
      << "a refresh cut short by the exit keeps the stored token";
  EXPECT_FALSE(fake.app->auth_state) << "the state is gone once the workers are";
  Answer late;
  fake.framework().invoke("main", "desktop_auth_session", Json::object(), late.reply());
  ASSERT_TRUE(late.answered());
  EXPECT_EQ(late.future.get().error(), "Command desktop_auth_session not found")
      << "nothing is dispatched once the end has begun";
}

TEST_F(ExitUnderLoad, ClosingDuringSignInEndsTheProgramWithItsCode) {
  auto world = std::make_shared<platform::fake::FakeWorld>();
  Answer login;
  world->while_running = [&](platform::fake::FakeFramework& fw) {
    fw.invoke("main", "desktop_auth_login", Json::object(), login.reply());
    // The browser was opened: the sign-in now waits for its callback.
    EXPECT_TRUE(eventually([&] {
      auto log = world->log();
      return std::ranges::any_of(log, [](auto& c) { return c.starts_with("open_url "); });
    }));
    fw.exit(0);
  };
  int code = -1;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(finishes_within(10s, [&] {
    code = app::run_application(
        [&](const platform::BackendOptions&) { return platform::fake::make_fake_backend(world); },
        {{"tovira-desktop"}, "/", assets::embedded_assets(), false, ""});
  }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("work still running"), std::string::npos)
      << "the end was orderly";
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(login.answered());
  auto answered = login.future.get();
  ASSERT_FALSE(answered.has_value());
  EXPECT_EQ(answered.error(), "Não foi possível receber o login: the request was cancelled");
}

// The asset scheme answers on worker threads, and one may still be serving a page's file when
// the program's state goes at exit: what it serves from must outlive that state.
TEST(ExitServing, TheAssetServerKeepsItsTableAfterTheProgramsState) {
  auto world = std::make_shared<platform::fake::FakeWorld>();
  std::function<assets::AssetResponse(std::string_view)> serve;
  auto built = app::build_application(
      [&](const platform::BackendOptions& options) {
        serve = options.serve_asset;
        return platform::fake::make_fake_backend(world);
      },
      {{"tovira-desktop"}, "/", assets::embedded_assets(), false, ""});
  auto* app = std::get_if<std::unique_ptr<app::AppContext>>(&built);
  ASSERT_TRUE(app && *app);
  ASSERT_TRUE(serve);
  EXPECT_EQ(serve("/index.html").status, 200);
  app->reset();
  auto late = serve("/index.html");
  EXPECT_EQ(late.status, 200);
  EXPECT_FALSE(late.body.empty());
}

}  // namespace
}  // namespace tovira
