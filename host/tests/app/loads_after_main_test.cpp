#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "app/loads_after_main.hpp"
#include "app/search_window.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::fake::FakeWorld;

constexpr const char* kSearch = "desktop-search";
constexpr const char* kFile = "desktop-settings.json";
const std::vector<std::string> kAfterMain{kSearch};

void two_open_notes(FakeWorld& w) {
  auto note = [](const char* document) {
    return Json{{"workspaceId", "w"}, {"documentId", document}, {"pinned", false}, {"open", true}};
  };
  w.settings_saved[kFile] = {{"stickyNotes", Json::array({note("a"), note("b")})}};
}

bool loading(testing::FakeApp& fake, const std::string& label) {
  auto window = fake.framework().window(label);
  return window && window->page_loading;
}

std::size_t load_calls(FakeWorld& world, const std::string& label) {
  return static_cast<std::size_t>(std::ranges::count(world.log(), "load_page " + label));
}

struct WaitEnd {
  std::string name;
  std::set<std::string> failing;                          // at start
  std::function<void(testing::FakeApp&)> before_it_ends;  // nothing may load yet
  std::function<void(testing::FakeApp&)> end;             // what ends the wait
  bool waits = true;  // false: nothing to wait for, the pages load at once
};

void PrintTo(const WaitEnd& c, std::ostream* os) {
  *os << c.name;
}

class LoadsAfterMain : public ::testing::TestWithParam<WaitEnd> {};

// The quick search exists from start, but its page starts loading only a settle time after
// main's page has loaded, or when the fall-back time is up; it is asked to load once. Restored
// notes do not wait.
TEST_P(LoadsAfterMain, PagesMadeAtStartWaitForMainsPage) {
  const auto& c = GetParam();
  testing::CapturedStderr err;
  testing::FakeApp fake({"tovira-desktop"}, [&](FakeWorld& w) {
    two_open_notes(w);
    w.failing = c.failing;
  });
  EXPECT_TRUE(loading(fake, "sticky-a") && loading(fake, "sticky-b"));
  for (const auto& label : kAfterMain) {
    ASSERT_TRUE(fake.framework().window_exists(label)) << label;
    EXPECT_EQ(loading(fake, label), !c.waits) << label << " before main's page";
  }
  if (c.before_it_ends) {
    c.before_it_ends(fake);
    for (const auto& label : kAfterMain) EXPECT_FALSE(loading(fake, label)) << label;
  }
  c.end(fake);
  for (const auto& label : kAfterMain) EXPECT_TRUE(loading(fake, label)) << label;
  // Whatever else would end the wait comes too late to ask again.
  fake.framework().finish_loading("main");
  fake.framework().let_time_pass();
  for (const auto& label : kAfterMain) EXPECT_EQ(load_calls(*fake.world, label), 1u) << label;
}

using std::chrono::milliseconds;
constexpr milliseconds kTick{1};

void pass(testing::FakeApp& f, milliseconds span) {
  f.framework().let_time_pass(span);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadsAfterMain,
    ::testing::Values(
        WaitEnd{"settled_after_main_finished_loading",
                {},
                [](testing::FakeApp& f) {
                  f.framework().finish_loading(kSearch);  // cannot finish: it never started
                  EXPECT_TRUE(f.framework().window(kSearch)->events.empty());
                  f.framework().finish_loading("main");
                  pass(f, app::kLoadsAfterMainSettle / 2);
                  f.framework().finish_loading("main");  // a reload does not start the wait over
                  pass(f, app::kLoadsAfterMainSettle / 2 - kTick);
                },
                [](testing::FakeApp& f) { pass(f, kTick); }},
        WaitEnd{"main_never_loads_within_the_fall_back",
                {},
                [](testing::FakeApp& f) { pass(f, app::kLoadsAfterMainFallback - kTick); },
                [](testing::FakeApp& f) { pass(f, kTick); }},
        WaitEnd{"main_loads_late_and_the_fall_back_comes_first",
                {},
                [](testing::FakeApp& f) {
                  pass(f, app::kLoadsAfterMainFallback - app::kLoadsAfterMainSettle / 2);
                  f.framework().finish_loading("main");
                  pass(f, app::kLoadsAfterMainSettle / 2 - kTick);
                },
                [](testing::FakeApp& f) { pass(f, kTick); }},
        WaitEnd{"no_main_window", {"create_window main"}, {}, [](testing::FakeApp&) {}, false}),
    [](const auto& info) { return info.param.name; });

// A shortcut press before main's page has loaded shows the window, starts its page at once and
// tells it "desktop:search-opened" when that page has loaded.
TEST(LoadsAfterMainSearch, ShownBeforeMainLoadedLoadsAtOnce) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  app::toggle_search_window(*fake.app);
  ASSERT_TRUE(fw.window(kSearch)->visible);
  EXPECT_TRUE(loading(fake, kSearch));
  auto told = [&] {
    return std::ranges::count(fw.window(kSearch)->events,
                              std::pair<std::string, Json>{"desktop:search-opened", nullptr});
  };
  EXPECT_EQ(told(), 1) << "told once when shown";
  fw.finish_loading(kSearch);
  EXPECT_EQ(told(), 2) << "and again once its page has loaded";
  fw.finish_loading("main");
  EXPECT_EQ(told(), 2) << "main's page loading later changes nothing for it";
}

}  // namespace
}  // namespace tovira
