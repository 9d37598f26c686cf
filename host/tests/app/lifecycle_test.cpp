/*
 * Tests start up, the closing of windows and a second launch against the fake platform. The
 * start-up and second-launch tests build testing::FakeApp, some with a hook that changes the fake
 * world, and read its log, exit code or windows. The close tests need no program: they call
 * app::apply_window_close_policy on a FakeFramework directly. Order and absence of platform calls
 * are read from the world's log.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/window_close_policy.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::CloseDecision;

// Drops the settings saves, so the fixed order holds wherever a save falls between the steps.
std::vector<std::string> without_noise(std::vector<std::string> log) {
  std::erase_if(log, [](const std::string& s) { return s.starts_with("settings save"); });
  return log;
}

TEST(StartUp, FollowsTheFixedOrder) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.app);
  std::vector<std::string> expected{
      "install autostart Tovira --autostart",
      "install window-state main,desktop-search .window-state.json",
      "install global-shortcut",
      "framework.set_invoke_handler",
      "framework.set_window_event_handler",
      "framework.initialize",
      "init autostart",
      "init settings-store",
      "init opener",
      "init process",
      "init updater",
      "init window-state",
      "init global-shortcut",
      "single-instance acquire com.brivon.tovira",
      "init single-instance",
      "framework.run",
      "create_window main hidden",
      "register CommandOrControl+Shift+Space",
      "create_window desktop-search hidden",
      "create_tray tovira-tray",
      "autostart renew_if_stale",
      "autostart is_enabled",
      "show main",
      "unminimize main",
      "focus main",
  };
  auto log = without_noise(fake.world->log());
  // Only the head is compared, so entries after "focus main" are free. A shorter log keeps its
  // length and then differs from `expected`, so a missing step still fails.
  log.resize(std::min(log.size(), expected.size()));
  EXPECT_EQ(log, expected);
}

TEST(StartUp, SecondLaunchHandsOverAndEndsWithZero) {
  testing::FakeApp fake({"tovira-desktop", "--whatever"},
                        [](platform::fake::FakeWorld& w) { w.secondary_instance = true; });
  EXPECT_EQ(fake.exit_code, 0);
  auto log = fake.world->log();
  EXPECT_EQ(std::ranges::count(log, std::string("framework.run")), 0);
}

// Capture begins before FakeApp is built, since start up runs during its construction. "init
// process" follows "init opener" in the fixed order above, so its absence shows that start up
// stopped at the failure.
TEST(StartUp, FailingServiceEndsStartUp) {
  ::testing::internal::CaptureStderr();
  testing::FakeApp fake({"tovira-desktop"},
                        [](platform::fake::FakeWorld& w) { w.failing.insert("init opener"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to start Tovira Desktop: opener could not start\n");
  EXPECT_EQ(fake.exit_code, 1);
  auto log = fake.world->log();
  EXPECT_EQ(std::ranges::count(log, std::string("init process")), 0);
}

TEST(StartUp, AutostartLaunchStaysHiddenOnlyWithTray) {
  for (bool tray : {true, false}) {
    testing::FakeApp fake({"tovira-desktop", "--autostart"},
                          [tray](platform::fake::FakeWorld& w) { w.tray_host = tray; });
    // With a tray the window stays hidden; without one it is shown in spite of --autostart, hence
    // the !tray.
    EXPECT_EQ(fake.framework().window("main")->visible, !tray) << "tray " << tray;
  }
}

struct CloseCase {
  std::string name;  // the case's name in the test list
  std::string label;
  bool tray;
  CloseDecision decision;
  std::string effect;        // a call the policy must have made, or "" for none
  bool closes_note = false;  // its page, which has no listener, is closed by the host
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.label << (c.tray ? " with tray" : "");
}

class ClosePolicy : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosePolicy, ActsByLabel) {
  const auto& c = GetParam();
  auto world = std::make_shared<platform::fake::FakeWorld>();
  world->tray_present = c.tray;
  platform::fake::FakeFramework fw(world);
  platform::WindowSpec spec;
  spec.label = c.label;
  ASSERT_TRUE(fw.create_window(spec));
  // Taken after create_window, so that its own log entry is not counted as an effect of the
  // policy.
  auto before = world->log().size();
  std::vector<std::string> closed;
  EXPECT_EQ(
      app::apply_window_close_policy(fw, c.label, platform::WindowEvent::CloseRequested,
                                     [&](std::string_view note) { closed.emplace_back(note); }),
      c.decision);
  auto log = world->log();
  std::vector<std::string> made(log.begin() + before, log.end());
  if (c.effect.empty())
    EXPECT_TRUE(made.empty());
  else
    EXPECT_EQ(made, std::vector<std::string>{c.effect});
  // The policy must not close the note during the call itself; the callback gets the label through
  // posted work, which run_posted then carries out.
  EXPECT_TRUE(closed.empty()) << "the page answers later";
  fw.run_posted();
  EXPECT_EQ(closed, c.closes_note ? std::vector<std::string>{c.label} : std::vector<std::string>{});
}

// The main window hides when there is a tray and ends the program when there is none.
// desktop-search hides even without a tray, and labels starting with "sticky-" ask their page, the
// bare prefix included. The near misses stickyx, mainx and desktop-search2 close as ordinary
// windows and leave no log entry.
INSTANTIATE_TEST_SUITE_P(
    Table, ClosePolicy,
    ::testing::Values(
        CloseCase{"MainWithTrayHides", "main", true, CloseDecision::Prevent, "hide main"},
        CloseCase{"MainWithoutTrayExits", "main", false, CloseDecision::Allow, "exit 0"},
        CloseCase{"SearchHides", "desktop-search", false, CloseDecision::Prevent,
                  "hide desktop-search"},
        CloseCase{"StickyAsksItsPage", "sticky-abc", false, CloseDecision::Prevent,
                  "emit_to_page sticky-abc desktop:sticky-close-requested null", true},
        CloseCase{"BareStickyPrefixAsksItsPage", "sticky-", false, CloseDecision::Prevent,
                  "emit_to_page sticky- desktop:sticky-close-requested null", true},
        CloseCase{"StickyWithoutHyphenCloses", "stickyx", true, CloseDecision::Allow, ""},
        CloseCase{"LongerMainCloses", "mainx", false, CloseDecision::Allow, ""},
        CloseCase{"LongerSearchCloses", "desktop-search2", false, CloseDecision::Allow, ""}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Closing main has an effect with and without a tray, so an untouched log shows that the kind of
// event decided.
TEST(ClosePolicyEvents, OnlyCloseRequestsAreHandled) {
  auto world = std::make_shared<platform::fake::FakeWorld>();
  platform::fake::FakeFramework fw(world);
  for (auto e : {platform::WindowEvent::Destroyed, platform::WindowEvent::Focused})
    EXPECT_EQ(app::apply_window_close_policy(fw, "main", e, {}), CloseDecision::Allow);
  EXPECT_TRUE(world->log().empty());
}

// Starts from both states at once, hidden and minimised. The second launch carries --autostart,
// which must not keep main hidden as it does on a first start with a tray.
TEST(SecondLaunch, BringsHiddenOrMinimisedMainForward) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  (void)fw.hide("main");
  fw.minimize("main");
  fake.world->second_launch({"tovira-desktop", "--autostart"}, "/tmp");
  auto main = fw.window("main");
  EXPECT_TRUE(main->visible);
  EXPECT_FALSE(main->minimized);
  EXPECT_TRUE(main->focused);
}

TEST(SecondLaunch, WithoutMainWindowChangesNothing) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.framework().destroy("main"));
  // Counted after destroy, so the log must not grow from the second launch on: no window is
  // created or shown.
  auto before = fake.world->log().size();
  fake.world->second_launch({}, "/");
  EXPECT_EQ(fake.world->log().size(), before);
}

}  // namespace
}  // namespace tovira
