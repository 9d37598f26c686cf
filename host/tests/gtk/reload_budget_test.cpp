/*
 * Feeds a ReloadBudget the times at which a page's process died and checks which deaths earn a
 * reload. Times are passed to take() rather than read from a clock, so the 5000 ms gap is tested
 * without waiting.
 */
#include "platform/gtk/reload_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tovira::platform::gtk {
namespace {

using std::chrono::milliseconds;

TEST(ReloadBudget, AtMostOneReloadPerGap) {
  struct Case {
    const char* name;
    std::vector<int> deaths_ms;  // when the page's process died, from a common start
    std::vector<bool> reloaded;
  };
  // The gap counts from the last granted reload: with deaths at 0, 3000 and 5000, the refusal at
  // 3000 leaves 5000 a full gap after 0.
  const Case cases[] = {
      {"the first death is always reloaded", {0}, {true}},
      {"a page dying again at once stays down", {0, 10}, {true, false}},
      {"just inside the gap is too soon", {0, 4999}, {true, false}},
      {"a full gap later it comes back", {0, 5000}, {true, true}},
      {"a refused death does not restart the gap", {0, 3000, 5000}, {true, false, true}},
      {"a page crashing at every load settles down",
       {0, 900, 1800, 2700},
       {true, false, false, false}},
  };
  for (const auto& c : cases) {
    ReloadBudget budget(milliseconds(5000));
    ReloadBudget::Clock::time_point start{};
    std::vector<bool> got;
    for (int at : c.deaths_ms) got.push_back(budget.take(start + milliseconds(at)));
    EXPECT_EQ(got, c.reloaded) << c.name;
  }
}

}  // namespace
}  // namespace tovira::platform::gtk
