/*
 * Exercises the quick-search window against a fake platform: its definition at start, the choice a
 * toggle makes between showing and hiding, and creation on demand when start-up left no window.
 * Each test builds a FakeApp, acts through the app functions, the fake framework or an invoked
 * command, and then reads the window's record or the world's call log. Log entries are compared as
 * ordered text, so a test notes the log's length first and compares only what was added. A toggle
 * without a window queues the creation, so run_posted must run before the window can be expected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/search_window.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::fake::FakeWorld;

constexpr const char* kSearch = "desktop-search";

// `from` is a log length taken earlier and must not exceed the present one. With 7 entries then
// and 12 now, the last 5 are returned. Both iterators come from the one local copy, so they stay a
// valid pair even if the log grows meanwhile.
std::vector<std::string> calls_since(FakeWorld& world, std::size_t from) {
  auto log = world.log();
  return {log.begin() + static_cast<std::ptrdiff_t>(from), log.end()};
}

TEST(QuickSearchWindow, CreatedHiddenAtStartAsDefined) {
  testing::FakeApp fake;
  auto search = fake.framework().window(kSearch);
  ASSERT_TRUE(search);
  const auto& spec = search->spec;
  EXPECT_FALSE(search->visible);
  EXPECT_FALSE(search->focused);
  EXPECT_EQ(spec.page, "desktop-search.html");
  EXPECT_EQ(spec.title, "Tovira");
  EXPECT_EQ(spec.size.width, 660);
  EXPECT_EQ(spec.size.height, 540);
  ASSERT_TRUE(spec.min_size);
  EXPECT_EQ(spec.min_size->width, 480);
  EXPECT_EQ(spec.min_size->height, 360);
  EXPECT_TRUE(spec.resizable);
  EXPECT_FALSE(spec.decorations);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_TRUE(spec.skip_taskbar);
  EXPECT_FALSE(spec.focus);
  EXPECT_TRUE(spec.centered);
  auto main = fake.framework().window("main");
  ASSERT_TRUE(main);
  // Checked before the comparison because two empty groups would also be equal and prove nothing
  // about sharing.
  EXPECT_FALSE(spec.process_group.empty());
  EXPECT_EQ(spec.process_group, main->spec.process_group) << "it shares main's web process";
  EXPECT_TRUE(search->events.empty()) << "nothing is told to a page that has not loaded";
}

TEST(QuickSearchWindow, PageToldWhenItHasFinishedLoading) {
  testing::FakeApp fake;
  fake.framework().let_time_pass();  // its page starts loading after main's, or later
  // Taken after the time has passed, so that whatever the wait itself logged is not counted as an
  // effect of the loading.
  auto from = fake.world->log().size();
  fake.framework().finish_loading(kSearch);
  EXPECT_EQ(calls_since(*fake.world, from),
            std::vector<std::string>{"emit desktop-search desktop:search-opened null"});
  fake.world->failing.insert("emit");
  fake.framework().finish_loading(kSearch);  // a failed emit is dropped
}

struct ToggleCase {
  std::string name;
  bool visible;
  // Applied only when `visible` is true; a hidden case ignores it.
  bool focused;
  bool minimized;
  std::set<std::string> failing;  // questions that fail
  std::vector<std::string> calls;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
  *os << c.name;
}

// The table registers as Table/Toggle, so the plain TEST named Toggle further down forms a suite
// of its own.
class Toggle : public ::testing::TestWithParam<ToggleCase> {};

// One full showing, in order. Every case that shows expects all five steps, so a window that was
// never minimized is still unminimized.
const std::vector<std::string> kShown{"load_page desktop-search", "show desktop-search",
                                      "unminimize desktop-search", "focus desktop-search",
                                      "emit desktop-search desktop:search-opened null"};

TEST_P(Toggle, ShowsOrHidesByVisibilityAndFocus) {
  const auto& c = GetParam();
  testing::FakeApp fake;
  auto& fw = fake.framework();
  if (c.visible) {
    ASSERT_TRUE(fw.show(kSearch));
    if (c.focused) {
      ASSERT_TRUE(fw.focus(kSearch));
    }
  }
  if (c.minimized) fw.minimize(kSearch);
  // Set only after the window has been prepared, so the fault strikes the toggle and not the show
  // or focus calls above.
  fake.world->failing = c.failing;
  auto from = fake.world->log().size();
  app::toggle_search_window(*fake.app);
  EXPECT_EQ(calls_since(*fake.world, from), c.calls);
}

// Only a window known to be both visible and focused is hidden. The last two rows start from
// exactly that state and make one question fail, which turns the single hide into the full
// showing.
INSTANTIATE_TEST_SUITE_P(
    Table, Toggle,
    ::testing::Values(
        ToggleCase{"hidden_shows", false, false, false, {}, kShown},
        ToggleCase{"visible_unfocused_brings_forward", true, false, false, {}, kShown},
        ToggleCase{"minimized_shows", true, false, true, {}, kShown},
        ToggleCase{"visible_focused_hides", true, true, false, {}, {"hide desktop-search"}},
        ToggleCase{"visibility_unknown_shows", true, true, false, {"is_visible"}, kShown},
        ToggleCase{"focus_unknown_shows", true, true, false, {"is_focused"}, kShown}),
    [](const auto& info) { return info.param.name; });

TEST(Toggle, PressingTwiceHidesThenShowsAndTellsThePageAgain) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  app::toggle_search_window(*fake.app);
  EXPECT_TRUE(fw.window(kSearch)->visible && fw.window(kSearch)->focused);
  app::toggle_search_window(*fake.app);
  EXPECT_FALSE(fw.window(kSearch)->visible);
  app::toggle_search_window(*fake.app);
  auto search = fw.window(kSearch);
  EXPECT_TRUE(search->visible && search->focused);
  EXPECT_EQ(std::ranges::count(search->events,
                               std::pair<std::string, Json>{"desktop:search-opened", nullptr}),
            2);
}

// Created on demand when the set-up could not create it.
class WithoutSearchWindow : public ::testing::Test {
 protected:
  // Runs after `fake` is built, so start-up has already created the window; destroying it leaves
  // the program as if that creation had not succeeded.
  void SetUp() override { ASSERT_TRUE(fake.framework().destroy(kSearch)); }
  testing::FakeApp fake;
};

TEST_F(WithoutSearchWindow, RacingRequestsCreateOneWindowThatEndsVisible) {
  auto& fw = fake.framework();
  auto from = fake.world->log().size();
  app::toggle_search_window(*fake.app);  // the shortcut
  app::open_search_window(*fake.app);    // the tray, before the creation ran
  // With a window present this second toggle could mean hide; while the creation is pending it
  // must count as one more request to show.
  app::toggle_search_window(*fake.app);
  EXPECT_FALSE(fw.window_exists(kSearch)) << "the requests do not wait for the creation";
  EXPECT_TRUE(fake.app->desktop_state->search_window_opening);
  fw.run_posted();
  EXPECT_EQ(
      std::ranges::count(calls_since(*fake.world, from), "create_window desktop-search hidden"), 1);
  auto search = fw.window(kSearch);
  ASSERT_TRUE(search);
  EXPECT_TRUE(search->visible && search->focused);
  EXPECT_FALSE(fake.app->desktop_state->search_window_opening);
  // Three requests were merged into one opening, so the page hears once and not three times.
  EXPECT_EQ(search->events.size(), 1u);
}

TEST_F(WithoutSearchWindow, FailedCreationIsReportedAndTheNextRequestTriesAgain) {
  auto& fw = fake.framework();
  fake.world->failing.insert("create_window");
  {
    testing::CapturedStderr err;
    app::toggle_search_window(*fake.app);
    fw.run_posted();
    EXPECT_EQ(err.text(),
              "Could not create the Tovira search window: could not create the window\n");
  }
  // The flag is cleared on failure too; left set, it would claim that a creation is still pending.
  EXPECT_FALSE(fake.app->desktop_state->search_window_opening);
  fake.world->failing.clear();
  EXPECT_EQ(*fake.invoke("main", "show_desktop_search"), Json(nullptr));
  ASSERT_TRUE(fw.window(kSearch));
  EXPECT_TRUE(fw.window(kSearch)->visible);
}

TEST(QuickSearchWindow, FailingAtStartIsOneLineAndStartUpGoesOn) {
  testing::CapturedStderr err;
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) {
    // Naming the label limits the fault to this window, so main is still created.
    w.failing.insert("create_window desktop-search");
    w.tray_host = true;
  });
  EXPECT_EQ(err.text(), "Could not create the Tovira search window: could not create the window\n");
  EXPECT_TRUE(fake.framework().window("main")->visible);
  fake.world->failing.clear();
  app::toggle_search_window(*fake.app);
  fake.framework().run_posted();
  EXPECT_TRUE(fake.framework().window(kSearch)->visible);
}

TEST(HideDesktopSearch, HidesWhenThereIsAWindowAndNeverFails) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  ASSERT_TRUE(fw.show(kSearch));
  EXPECT_EQ(*fake.invoke("main", "hide_desktop_search"), Json(nullptr));
  EXPECT_FALSE(fw.window(kSearch)->visible);
  // The answer stays null in all three situations: a visible window, a hide that fails, and no
  // window.
  fake.world->failing.insert("hide");
  EXPECT_EQ(*fake.invoke("main", "hide_desktop_search"), Json(nullptr));
  ASSERT_TRUE(fw.destroy(kSearch));
  EXPECT_EQ(*fake.invoke("main", "hide_desktop_search"), Json(nullptr));
}

}  // namespace
}  // namespace tovira
