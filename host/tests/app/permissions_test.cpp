/*
 * Tests who may call which operation, from the bottom up. First comes the glob matcher for window
 * labels, then the built-in grants checked directly with check_permission, and last the same rules
 * met by pages that invoke operations on a FakeApp. There the world's log and the windows' events
 * show whether an operation was carried out.
 */
#include <gtest/gtest.h>

#include "app/config.hpp"
#include "app/permissions.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

// The pattern must cover the whole text, and "*" may stand for nothing, so "sticky-" matches
// "sticky-*" while "sticky" lacks the dash. Everything else is compared literally, case included.
// "a*b*c" fails on "aXXbYY" because no c is left for the end.
TEST(Glob, MatchesRunsOfAnyCharacters) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  for (auto c : std::vector<Case>{{"sticky-*", "sticky-abc", true},
                                  {"sticky-*", "sticky-", true},
                                  {"sticky-*", "stickyx", false},
                                  {"sticky-*", "sticky", false},
                                  {"main", "main", true},
                                  {"main", "main2", false},
                                  {"main", "Main", false},
                                  {"*", "", true},
                                  {"a*b*c", "aXXbYYc", true},
                                  {"a*b*c", "aXXbYY", false},
                                  {"**", "anything", true},
                                  {"*-search", "desktop-search", true}})
    EXPECT_EQ(app::glob_match(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

// The text has no b, so the match must fail, but a matcher that retries each way of sharing 20000
// letters among the stars would practically never finish. No time is asserted; such a matcher
// would show as a test that hangs.
TEST(Glob, LongAdversarialInputStaysFast) {
  std::string text(20000, 'a');
  EXPECT_FALSE(app::glob_match("*a*a*a*a*a*a*b", text));
}

// The name is separate from label and operation because GoogleTest accepts only letters, digits
// and underscores in parameter names, and these contain "-", ":" and "|".
struct AclCase {
  std::string name;  // the case's name in the test list
  std::string label;
  std::string operation;
  bool allowed;
};
void PrintTo(const AclCase& c, std::ostream* os) {
  *os << c.label << " " << c.operation;
}

class BuiltinPermissionSet : public ::testing::TestWithParam<AclCase> {};

// Uses the program's own built-in grants, not a set made for the test, so changing a grant there
// can call for a change in the table.
TEST_P(BuiltinPermissionSet, GrantsByLabelPattern) {
  auto config = app::load_builtin_config();
  ASSERT_TRUE(config) << config.error();
  const auto& c = GetParam();
  auto result = app::check_permission(config->grants, c.operation, c.label);
  EXPECT_EQ(result.has_value(), c.allowed) << c.label << " " << c.operation;
  // The refusal text is compared in full, so its wording is part of what is tested.
  if (!c.allowed) {
    EXPECT_EQ(result.error(), "Command " + c.operation + " not allowed by ACL");
  }
}

// Refusals matter as much as grants here: each operation allowed for one label is worth a row for
// a label that must not have it, as with start_dragging, granted to desktop-search but not to main
// or sticky-abc.
INSTANTIATE_TEST_SUITE_P(
    Table, BuiltinPermissionSet,
    ::testing::Values(
        AclCase{"MainListens", "main", "plugin:event|listen", true},
        AclCase{"SearchEmits", "desktop-search", "plugin:event|emit", true},
        AclCase{"StickyEmitsTo", "sticky-abc", "plugin:event|emit_to", true},
        AclCase{"BareStickyUnlistens", "sticky-", "plugin:event|unlisten", true},
        AclCase{"StickyxListensNot", "stickyx", "plugin:event|listen", false},
        AclCase{"OtherListensNot", "other", "plugin:event|listen", false},
        AclCase{"MainChecksUpdates", "main", "plugin:updater|check", true},
        AclCase{"MainDownloadsAndInstalls", "main", "plugin:updater|download_and_install", true},
        AclCase{"StickyChecksNot", "sticky-abc", "plugin:updater|check", false},
        AclCase{"SearchInstallsNot", "desktop-search", "plugin:updater|install", false},
        AclCase{"SearchDrags", "desktop-search", "plugin:window|start_dragging", true},
        AclCase{"MainDragsNot", "main", "plugin:window|start_dragging", false},
        AclCase{"StickyDragsNot", "sticky-abc", "plugin:window|start_dragging", false},
        AclCase{"MainRestartsNot", "main", "plugin:process|restart", false},
        AclCase{"SearchRestartsNot", "desktop-search", "plugin:process|restart", false},
        AclCase{"StickyExitsNot", "sticky-abc", "plugin:process|exit", false},
        AclCase{"MainOpensUrlsNot", "main", "plugin:opener|open_url", false},
        AclCase{"MainRegistersShortcutsNot", "main", "plugin:global-shortcut|register", false}),
    [](const ::testing::TestParamInfo<AclCase>& info) { return info.param.name; });

// A refused call must leave the log untouched, which shows that it stopped before the window was
// dragged.
TEST(ServiceOperations, RefusalReachesNoHandler) {
  testing::FakeApp fake;
  auto before = fake.world->log().size();
  auto r = fake.invoke("main", "plugin:window|start_dragging");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Command plugin:window|start_dragging not allowed by ACL");
  EXPECT_EQ(fake.world->log().size(), before);
  // The window that is granted the operation gets it carried out.
  if (!fake.framework().window_exists("desktop-search")) {
    // Created only when start-up has not already made it.
    ASSERT_TRUE(fake.framework().create_window({.label = "desktop-search"}));
  }
  auto granted = fake.invoke("desktop-search", "plugin:window|start_dragging");
  ASSERT_TRUE(granted.has_value()) << granted.error();
  EXPECT_EQ(fake.world->log().back(), "start_dragging desktop-search");
}

// The target may be the sender itself. Event names may hold ":" and letters beyond ASCII, while
// "bad name!" is turned down.
TEST(ServiceOperations, EventsFromPagesAreCheckedAndDelivered) {
  testing::FakeApp fake;
  auto sent = fake.invoke("main", "plugin:event|emit_to",
                          {{"target", "main"}, {"event", "note:saved"}, {"payload", {{"id", 1}}}});
  ASSERT_TRUE(sent) << sent.error();
  // Looks at the newest event only, as the window may have received others before.
  EXPECT_EQ(fake.framework().window("main")->events.back().first, "note:saved");
  auto bad = fake.invoke("main", "plugin:event|emit", {{"event", "bad name!"}});
  ASSERT_FALSE(bad);
  auto unicode = fake.invoke("main", "plugin:event|emit", {{"event", "notícia:日本"}});
  EXPECT_TRUE(unicode) << unicode.error();
}

}  // namespace
}  // namespace tovira
