#include <gtest/gtest.h>

#include "app/config.hpp"
#include "app/permissions.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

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

TEST(Glob, LongAdversarialInputStaysFast) {
  std::string text(20000, 'a');
  EXPECT_FALSE(app::glob_match("*a*a*a*a*a*a*b", text));
}

struct AclCase {
  std::string label;
  std::string operation;
  bool allowed;
};

class BuiltinPermissionSet : public ::testing::TestWithParam<AclCase> {};

TEST_P(BuiltinPermissionSet, GrantsByLabelPattern) {
  auto config = app::load_builtin_config();
  ASSERT_TRUE(config) << config.error();
  const auto& c = GetParam();
  auto result = app::check_permission(config->grants, c.operation, c.label);
  EXPECT_EQ(result.has_value(), c.allowed) << c.label << " " << c.operation;
  if (!c.allowed) {
    EXPECT_EQ(result.error(), "Command " + c.operation + " not allowed by ACL");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuiltinPermissionSet,
    ::testing::Values(AclCase{"main", "plugin:event|listen", true},
                      AclCase{"desktop-search", "plugin:event|emit", true},
                      AclCase{"sticky-abc", "plugin:event|emit_to", true},
                      AclCase{"sticky-", "plugin:event|unlisten", true},
                      AclCase{"stickyx", "plugin:event|listen", false},
                      AclCase{"other", "plugin:event|listen", false},
                      AclCase{"main", "plugin:updater|check", true},
                      AclCase{"main", "plugin:updater|download_and_install", true},
                      AclCase{"sticky-abc", "plugin:updater|check", false},
                      AclCase{"desktop-search", "plugin:updater|install", false},
                      AclCase{"desktop-search", "plugin:window|start_dragging", true},
                      AclCase{"main", "plugin:window|start_dragging", false},
                      AclCase{"sticky-abc", "plugin:window|start_dragging", false},
                      AclCase{"main", "plugin:process|restart", false},
                      AclCase{"desktop-search", "plugin:process|restart", false},
                      AclCase{"sticky-abc", "plugin:process|exit", false},
                      AclCase{"main", "plugin:opener|open_url", false},
                      AclCase{"main", "plugin:global-shortcut|register", false}));

TEST(ServiceOperations, RefusalReachesNoHandler) {
  testing::FakeApp fake;
  auto before = fake.world->log().size();
  auto r = fake.invoke("main", "plugin:window|start_dragging");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Command plugin:window|start_dragging not allowed by ACL");
  EXPECT_EQ(fake.world->log().size(), before);
  EXPECT_TRUE(fake.invoke("desktop-search", "plugin:window|start_dragging").has_value() ||
              !fake.framework().window_exists("desktop-search"));
}

TEST(ServiceOperations, EventsFromPagesAreCheckedAndDelivered) {
  testing::FakeApp fake;
  auto sent = fake.invoke("main", "plugin:event|emit_to",
                          {{"target", "main"}, {"event", "note:saved"}, {"payload", {{"id", 1}}}});
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(fake.framework().window("main")->events.back().first, "note:saved");
  auto bad = fake.invoke("main", "plugin:event|emit", {{"event", "bad name!"}});
  ASSERT_FALSE(bad);
  auto unicode = fake.invoke("main", "plugin:event|emit", {{"event", "notícia:日本"}});
  EXPECT_TRUE(unicode) << unicode.error();
}

}  // namespace
}  // namespace tovira
