#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/portal_shortcuts.hpp"
#include "portal_stack.hpp"
#include "shortcut_events.hpp"

namespace tovira::platform::gtk::testing {
namespace {

using tovira::testing::PortalBus;
using tovira::testing::PortalShortcutsStandin;
using tovira::testing::PortalStack;

// How long a wait for the portal may take: each wait has its own, generous enough for a
// machine busy with other work.
constexpr std::chrono::seconds kPatience{60};

bool have_frontend() {
  return g_file_test(PortalBus::kFrontend, G_FILE_TEST_IS_EXECUTABLE);
}

// What the compositor's key presses do through the real portal frontend.
class PortalShortcutKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_frontend()) GTEST_SKIP() << "no xdg-desktop-portal";
    stack_ = std::make_unique<PortalStack>();
    ASSERT_TRUE(stack_->ready);
    shortcuts_ = std::make_unique<PortalShortcuts>(
        PortalShortcuts::Options{.bus_address = stack_->bus.address()});
    shortcuts_->set_handler(record_into(seen_));
    ASSERT_TRUE(shortcuts_->register_shortcut(kSentinel));
  }
  PortalShortcutsStandin& standin() { return *stack_->standin; }

  // Has the compositor send `signals` ("id down"/"id up"), then a press and release of the
  // sentinel; gives what the service reported before the sentinel (one sender, in order).
  std::vector<std::string> send(const std::vector<std::pair<std::string, bool>>& signals) {
    seen_.clear();
    for (const auto& [id, pressed] : signals) standin().send(id, pressed);
    EXPECT_TRUE(standin().send(kSentinelId, true));
    EXPECT_TRUE(standin().send(kSentinelId, false));
    return events_before_sentinel(seen_, kSentinel);
  }
  // The sessions the stand-in holds open, once `count` are (a session closes after the call
  // that replaced it has returned).
  std::vector<PortalShortcutsStandin::Session> open_sessions(std::size_t count) {
    std::vector<PortalShortcutsStandin::Session> open;
    spin_until(
        [&] {
          open.clear();
          for (const auto& [handle, session] : standin().sessions())
            if (!session.closed) open.push_back(session);
          return open.size() == count;
        },
        kPatience);
    return open;
  }

  static constexpr const char* kSentinel = "Ctrl+Shift+F12";
  static constexpr const char* kSentinelId = "CTRL+SHIFT+F12";
  std::unique_ptr<PortalStack> stack_;
  std::unique_ptr<PortalShortcuts> shortcuts_;
  std::vector<std::string> seen_;
};

TEST_F(PortalShortcutKeys, BindsThePreferredTriggerAndReportsPressAndRelease) {
  ASSERT_TRUE(shortcuts_->register_shortcut("CommandOrControl+Shift+Space"));
  auto open = open_sessions(1);
  ASSERT_EQ(open.size(), 1u) << "one session holds the whole set";
  EXPECT_EQ(open[0].app_id, "") << "a host application has no app id on this portal";
  ASSERT_EQ(open[0].bound.size(), 2u);
  EXPECT_EQ(open[0].bound[1].preferred_trigger, "CTRL+SHIFT+space");
  EXPECT_EQ(open[0].bound[1].description, "CommandOrControl+Shift+Space");

  const std::vector<std::string> once{"CommandOrControl+Shift+Space down",
                                      "CommandOrControl+Shift+Space up"};
  EXPECT_EQ(send({{"CTRL+SHIFT+space", true}, {"CTRL+SHIFT+space", false}}), once);
  EXPECT_EQ(
      send({{"CTRL+SHIFT+space", true}, {"CTRL+SHIFT+space", true}, {"CTRL+SHIFT+space", false}}),
      once)
      << "a repeated activation is not a press again";
  EXPECT_EQ(send({{"CTRL+SHIFT+space", false}}), std::vector<std::string>{})
      << "a release without its press";
}

TEST_F(PortalShortcutKeys, UnregisteredShortcutsGoQuietAndOthersCanBeRegistered) {
  ASSERT_TRUE(shortcuts_->register_shortcut("Ctrl+Shift+K"));
  ASSERT_TRUE(shortcuts_->unregister_shortcut("Ctrl+Shift+K"));
  auto open = open_sessions(1);
  ASSERT_EQ(open.size(), 1u) << "the old session is closed";
  ASSERT_EQ(open[0].bound.size(), 1u);
  EXPECT_EQ(open[0].bound[0].id, kSentinelId);
  EXPECT_EQ(send({{"CTRL+SHIFT+k", true}, {"CTRL+SHIFT+k", false}}), std::vector<std::string>{});

  ASSERT_TRUE(shortcuts_->register_shortcut("Alt+Super+J"));
  EXPECT_EQ(send({{"ALT+LOGO+j", true}, {"ALT+LOGO+j", false}}),
            (std::vector<std::string>{"Alt+Super+J down", "Alt+Super+J up"}));

  ASSERT_TRUE(shortcuts_->unregister_shortcut(kSentinel));
  ASSERT_TRUE(shortcuts_->unregister_shortcut("Alt+Super+J"));
  EXPECT_EQ(open_sessions(0).size(), 0u) << "no shortcuts, no session";
}

// A registration the portal cannot carry out is an error with a clear text, keeps nothing and
// leaves no session behind.
TEST(PortalShortcutFailures, AreRegistrationErrorsWithAClearText) {
  if (!have_frontend()) GTEST_SKIP() << "no xdg-desktop-portal";
  struct Case {
    const char* name;
    bool frontend;
    bool backend;
    std::function<void(PortalShortcutsStandin&)> behave;
    const char* error;
    // The portal's own answers (CreateSession's too) may be slow to come on a busy machine:
    // only the case about a missing answer waits less than the real limit.
    std::chrono::milliseconds response_timeout = PortalShortcuts::Options{}.response_timeout;
  } cases[] = {
      {"no portal on the bus", false, false, nullptr,
       "global shortcuts need the desktop portal (xdg-desktop-portal), and none runs on the "
       "session bus"},
      {"portal without GlobalShortcuts", true, false, nullptr,
       "the desktop portal offers no global shortcuts on this desktop"},
      {"binding cancelled", true, true, [](auto& s) { s.set_bind_response(1); },
       "the shortcut Ctrl+Alt+P could not be registered: the desktop portal was cancelled at "
       "BindShortcuts"},
      {"binding refused", true, true, [](auto& s) { s.set_bind_response(2); },
       "the shortcut Ctrl+Alt+P could not be registered: the desktop portal refused "
       "BindShortcuts"},
      {"keys left unbound", true, true, [](auto& s) { s.set_unbindable({"CTRL+ALT+p"}); },
       "the desktop portal did not bind the shortcut Ctrl+Alt+P"},
      {"no answer", true, true, [](auto& s) { s.set_silent(true); },
       "the shortcut Ctrl+Alt+P could not be registered: the desktop portal did not answer "
       "BindShortcuts within 3 s",
       std::chrono::seconds(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortalBus bus;
    ASSERT_TRUE(bus.running());
    std::unique_ptr<PortalShortcutsStandin> standin;
    if (c.backend) {
      standin = std::make_unique<PortalShortcutsStandin>(bus.address());
      ASSERT_TRUE(standin->running());
      ASSERT_TRUE(PortalShortcutsStandin::write_portal_file(bus.portal_folder()));
      if (c.behave) c.behave(*standin);
    }
    if (c.frontend) {
      ASSERT_TRUE(bus.start_frontend(PortalShortcutsStandin::kDesktop));
    }
    PortalShortcuts shortcuts(PortalShortcuts::Options{.bus_address = bus.address(),
                                                       .response_timeout = c.response_timeout});
    auto refused = shortcuts.register_shortcut("Ctrl+Alt+P");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_FALSE(shortcuts.unregister_shortcut("Ctrl+Alt+P")) << "nothing was kept";
    if (standin) {
      // The session closes after the call returns; give the frontend a moment to pass it on.
      spin_until(
          [&] {
            for (const auto& [handle, session] : standin->sessions())
              if (!session.closed) return false;
            return true;
          },
          kPatience);
      for (const auto& [handle, session] : standin->sessions()) {
        EXPECT_TRUE(session.closed) << handle << " left open";
      }
    }
  }
}

TEST(PortalShortcutFailures, NoSessionBusIsARegistrationError) {
  PortalShortcuts shortcuts(PortalShortcuts::Options{.bus_address = "unix:path=/nonexistent/bus"});
  auto refused = shortcuts.register_shortcut("Ctrl+Alt+P");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "global shortcuts need the desktop portal, and the session bus cannot be reached"))
      << refused.error();
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
