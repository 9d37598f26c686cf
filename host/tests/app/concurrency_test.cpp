#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "auth/auth_test_support.hpp"
#include "auth/vault.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

// Overlapping commands from every side at once, as several windows send them: the sign-in
// commands on the run time (refreshes through the shared lock, logouts, session reads) while
// the main thread works on the desktop state. Built under ThreadSanitizer too, where a race
// on the dispatcher, the run time, AuthState or DesktopState fails the run.
TEST(Concurrency, OverlappingCommandsAllResolveAndTheProgramStillEndsCleanly) {
  authtest::FakeProvider provider;
  std::atomic<int> issued{0};
  provider.token = [&](const authtest::ScriptedRequest&) {
    auto n = std::to_string(++issued);
    return authtest::ScriptedReply{
        .body =
            authtest::token_body("at-" + n, {{"expires_in", 3600}, {"refresh_token", "rt-" + n}})};
  };
  setenv("TOVIRA_DESKTOP_AUTH_ISSUER", provider.issuer().c_str(), 1);
  testing::FakeApp fake;
  ASSERT_TRUE(fake.app);
  const auto service = fake.app->config->identity.identifier;
  ASSERT_TRUE(fake.app->backend.credentials->store(service, auth::kRefreshTokenAccount, "rt-0"));

  const std::vector<std::string> commands{"desktop_auth_access_token", "desktop_auth_session",
                                          "desktop_auth_refresh", "desktop_auth_access_token",
                                          "desktop_auth_logout"};
  std::vector<std::future<std::vector<Result<Json>>>> windows;
  for (int w = 0; w < 4; ++w)
    windows.push_back(std::async(std::launch::async, [&, w] {
      std::vector<Result<Json>> answers;
      for (int i = 0; i < 10; ++i)
        answers.push_back(
            fake.invoke("sticky-" + std::to_string(w), commands[(w + i) % commands.size()]));
      return answers;
    }));
  // Meanwhile the main thread hands documents over and reads the settings.
  for (int i = 0; i < 200; ++i) {
    auto doc = "d" + std::to_string(i);
    ASSERT_TRUE(fake.invoke("desktop-search", "open_desktop_document",
                            {{"workspaceId", "w"}, {"documentId", doc}}));
    ASSERT_TRUE(fake.invoke("main", "take_pending_desktop_document"));
    ASSERT_TRUE(fake.invoke("main", "get_desktop_settings"));
  }
  for (auto& window : windows)
    for (const auto& answer : window.get()) {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_TRUE(answer->is_null() || answer->is_string() || answer->contains("user"))
          << answer->dump();
    }
  EXPECT_TRUE(app::shut_down(*fake.app));
  unsetenv("TOVIRA_DESKTOP_AUTH_ISSUER");
}

}  // namespace
}  // namespace tovira
