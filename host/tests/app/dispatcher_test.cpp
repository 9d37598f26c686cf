/*
 * Tests how a command gets from a window's request to its answer. The table-driven part runs a
 * bare dispatcher over the shapes in app::kCommandShapes and compares exact error texts, and one
 * test calls decode_args directly. The Dispatch tests go through testing::FakeApp, whose invoke
 * gives the answer as a Result, and some also look at the fake world's log or the fake framework's
 * windows. JSON dumps are compared as whole strings, so member order counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "app/command_names.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

struct ArgCase {
  std::string name;  // the case's name in the test list
  std::string command;
  Json args;
  std::string error;  // empty: the argument decoding passes and the body runs
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ArgCase;
// failure messages then show the command and its arguments.
void PrintTo(const ArgCase& c, std::ostream* os) {
  *os << c.command << " " << c.args.dump();
}

// Every command of the program, with bodies that only count their runs: what reaches a body
// is what the dispatcher let through.
class ArgumentErrors : public ::testing::TestWithParam<ArgCase> {
 protected:
  ArgumentErrors() {
    std::vector<app::Command> commands;
    for (const auto& shape : app::kCommandShapes) {
      app::Command c{shape.name,
                     shape.thread,
                     {shape.args.begin(), shape.args.begin() + shape.arg_count},
                     {},
                     {}};
      // Each command gets the one body that fits its thread: a plain function for Main, a
      // coroutine otherwise.
      if (shape.thread == app::CommandThread::Main)
        c.main = [this](const app::CommandCall&) -> Result<Json> {
          ++ran_;
          return Json("ran");
        };
      else
        c.async = [this](app::CommandCall) -> asio::awaitable<Result<Json>> {
          ++ran_;
          co_return Json("ran");
        };
      commands.push_back(std::move(c));
    }
    dispatcher_ = std::make_unique<app::Dispatcher>(runtime_, std::move(commands));
  }

  // Turns the callback into a blocking call. The callback may refer to the promise on this stack
  // frame because get() waits until the answer is set.
  Result<Json> dispatch(const ArgCase& c) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    dispatcher_->dispatch({"main", c.command, c.args},
                          [&answer](Result<Json> r) { answer.set_value(std::move(r)); });
    return future.get();
  }

  // Atomic because async bodies may run on another thread. Members are destroyed in reverse order,
  // so the dispatcher goes first, then the run time, and the counter the bodies write to goes
  // last.
  std::atomic<int> ran_{0};
  support::Runtime runtime_{1, 1};
  std::unique_ptr<app::Dispatcher> dispatcher_;
};

// GoogleTest builds a new fixture for every row, so ran_ starts at 0 and a count of 1 means
// exactly one run.
TEST_P(ArgumentErrors, RejectBeforeTheBodyRuns) {
  const auto& c = GetParam();
  auto answer = dispatch(c);
  if (c.error.empty()) {
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, Json("ran"));
    EXPECT_EQ(ran_, 1);
  } else {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(ran_, 0) << "the body must not run";
  }
}

// With no arguments open_sticky_note reports workspaceId, and with that given it reports
// documentId, so the first missing key is the one named. A null locale is refused, while a null or
// absent accelerator passes. An array in place of the object counts as having no keys, and unknown
// members do not matter. The row's name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        ArgCase{"StickyWithoutDocument",
                "open_sticky_note",
                {{"workspaceId", "w"}},
                "invalid args `documentId` for command `open_sticky_note`: command "
                "open_sticky_note missing required key documentId"},
        ArgCase{"StickyWithNothing", "open_sticky_note", Json::object(),
                "invalid args `workspaceId` for command `open_sticky_note`: command "
                "open_sticky_note missing required key workspaceId"},
        ArgCase{"PinnedAsText",
                "set_sticky_note_pinned",
                {{"pinned", "true"}},
                "invalid args `pinned` for command `set_sticky_note_pinned`: invalid type: "
                "string \"true\", expected a boolean"},
        ArgCase{"PinnedAsBoolean", "set_sticky_note_pinned", {{"pinned", true}}, ""},
        ArgCase{"AutostartAsNumber",
                "set_desktop_autostart",
                {{"enabled", 1}},
                "invalid args `enabled` for command `set_desktop_autostart`: invalid type: "
                "integer `1`, expected a boolean"},
        ArgCase{"LocaleNull",
                "sync_desktop_locale",
                {{"locale", nullptr}},
                "invalid args `locale` for command `sync_desktop_locale`: invalid type: null, "
                "expected a string"},
        ArgCase{"ShortcutAbsent", "set_search_shortcut", Json::object(), ""},
        ArgCase{"ShortcutNull", "set_search_shortcut", {{"accelerator", nullptr}}, ""},
        ArgCase{"ShortcutAsNumber",
                "set_search_shortcut",
                {{"accelerator", 5.5}},
                "invalid args `accelerator` for command `set_search_shortcut`: invalid type: "
                "floating point `5.5`, expected a string or null"},
        ArgCase{"DocumentAsArray", "open_desktop_document", Json::array({"w", "d"}),
                "invalid args `workspaceId` for command `open_desktop_document`: command "
                "open_desktop_document missing required key workspaceId"},
        ArgCase{"DocumentWithoutIds",
                "open_desktop_document",
                {{"documentId", "d"}},
                "invalid args `workspaceId` for command `open_desktop_document`: command "
                "open_desktop_document missing required key workspaceId"},
        ArgCase{"ExtraMembersIgnored", "close_sticky_note", {{"anything", "is ignored"}}, ""}),
    [](const ::testing::TestParamInfo<ArgCase>& info) { return info.param.name; });

// Absent and null must decode to equal arguments, so a body needs no separate test for a missing
// key.
TEST(ArgumentDecoding, AbsentAcceleratorReadsAsNull) {
  const app::ArgSpec spec{"accelerator", app::ArgType::StringOrNull};
  auto empty = app::decode_args("set_search_shortcut", {&spec, 1}, Json::object());
  auto null = app::decode_args("set_search_shortcut", {&spec, 1}, {{"accelerator", nullptr}});
  ASSERT_TRUE(empty && null);
  EXPECT_EQ(*empty, *null);
  EXPECT_TRUE((*empty)["accelerator"].is_null());
}

// Lookup is by exact name: other case, a trailing space and the empty string all miss. The
// 10000-character name shows that the error repeats the name without shortening it.
TEST(Dispatch, UnknownNamesAreNotFoundAndRepeatedAsSent) {
  testing::FakeApp fake;
  for (const std::string& name :
       std::vector<std::string>{"Close_sticky_note", "CLOSE_STICKY_NOTE", "nope", "",
                                std::string(10000, 'x'), "desktop_auth_login "}) {
    auto r = fake.invoke("main", name);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Command " + name + " not found");
  }
}

// The PinnedAsText row of the table above, sent through the whole fake program from a sticky
// window's label; the refusal comes back with the same text.
TEST(Dispatch, AsyncCommandsDecodeOnTheRunTime) {
  testing::FakeApp fake;
  auto r = fake.invoke("sticky-1", "set_sticky_note_pinned", {{"pinned", "true"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "invalid args `pinned` for command `set_sticky_note_pinned`: invalid type: string "
            "\"true\", expected a boolean");
}

// There is one pending slot: the second open replaces w1/d1 before it is taken, the take empties
// the slot, and an empty slot reads as null.
TEST(Dispatch, PendingDocumentIsTakenOnceAndNeverAnEmptyObject) {
  testing::FakeApp fake;
  EXPECT_EQ(*fake.invoke("main", "take_pending_desktop_document"), Json(nullptr));
  ASSERT_TRUE(fake.invoke("desktop-search", "open_desktop_document",
                          {{"workspaceId", "w1"}, {"documentId", "d1"}}));
  ASSERT_TRUE(fake.invoke("desktop-search", "open_desktop_document",
                          {{"workspaceId", "w2"}, {"documentId", "d2"}}));
  auto taken = fake.invoke("main", "take_pending_desktop_document");
  EXPECT_EQ(taken->dump(), R"({"workspaceId":"w2","documentId":"d2"})");
  EXPECT_EQ(*fake.invoke("main", "take_pending_desktop_document"), Json(nullptr));
}

// Comparing the dump pins shortcutIssue as a member with the value null; leaving the member out
// would fail the test.
TEST(Dispatch, DesktopSettingsReportIssueAsNullMember) {
  testing::FakeApp fake;
  auto settings = fake.invoke("main", "get_desktop_settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(
      settings->dump(),
      R"({"searchShortcut":"CommandOrControl+Shift+Space","shortcutIssue":null,"autostartEnabled":false})");
}

TEST(Dispatch, DesktopAutostartRegistersOnceAndAnswersTheSettings) {
  testing::FakeApp fake;
  // The second round asks for what is already on: it must give the same answer but add no second
  // "autostart enable" to the log.
  for (int i = 0; i < 2; ++i) {
    auto settings = fake.invoke("main", "set_desktop_autostart", {{"enabled", true}});
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(
        settings->dump(),
        R"({"searchShortcut":"CommandOrControl+Shift+Space","shortcutIssue":null,"autostartEnabled":true})");
  }
  auto log = fake.world->log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "autostart enable"), 1);
  EXPECT_EQ(fake.invoke("main", "get_desktop_settings")->at("autostartEnabled"), true);

  // Makes the fake's autostart service fail; its message must come back as the command's error.
  fake.world->failing.insert("autostart");
  EXPECT_EQ(fake.invoke("main", "set_desktop_autostart", {{"enabled", false}}).error(),
            "autostart unavailable");
}

TEST(Dispatch, OverlappingAccessTokenCallsAllResolve) {
  testing::FakeApp fake;  // nothing stored: every call answers null without asking the provider
  std::vector<std::future<Result<Json>>> calls;
  // All 16 calls are started before any is waited for, so they can overlap; odd ones come from
  // main, even ones from sticky-a.
  for (int i = 0; i < 16; ++i)
    calls.push_back(std::async(std::launch::async, [&fake, i] {
      return fake.invoke(i % 2 ? "main" : "sticky-a", "desktop_auth_access_token");
    }));
  for (auto& c : calls) {
    auto r = c.get();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_TRUE(r->is_null());
  }
}

TEST(Dispatch, ShowDesktopSearchCreatesShowsAndAnnouncesTheWindow) {
  testing::FakeApp fake;
  ASSERT_EQ(*fake.invoke("main", "show_desktop_search"), Json(nullptr));
  fake.framework().run_posted();  // window work happens on the main thread
  auto search = fake.framework().window("desktop-search");
  ASSERT_TRUE(search);
  EXPECT_TRUE(search->visible);
  EXPECT_TRUE(search->spec.always_on_top && search->spec.skip_taskbar && !search->spec.decorations);
  ASSERT_FALSE(search->events.empty());
  // back() asks only that the announcement is the latest event, whatever came before it.
  EXPECT_EQ(search->events.back().first, "desktop:search-opened");
}

}  // namespace
}  // namespace tovira
