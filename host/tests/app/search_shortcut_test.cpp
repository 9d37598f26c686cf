/*
 * Tests the global shortcut of the quick search: changing it with set_search_shortcut, registering
 * it at start, and reacting to a press. Two tables run a FakeApp on a prepared FakeWorld and
 * compare the command's answer, the shortcuts held, the settings file and stderr; the first also
 * compares the order of the service and file calls. The rule behind them is that a new shortcut is
 * registered before the old one is given up, so a refused request leaves the old one working. A
 * further test sends two changes together and checks that the file and the held shortcut agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "test_app.hpp"

namespace tovira {
namespace {

using platform::fake::FakeWorld;

constexpr const char* kFile = "desktop-settings.json";
// What the program registers when the file has no "searchShortcut" or cannot be opened. A stored
// null is different: it means no shortcut at all.
constexpr const char* kDefault = "CommandOrControl+Shift+Space";

// Keeps nullptr, which means "turn off" in the tables, away from the std::string constructor, for
// which a null pointer is undefined behaviour.
std::optional<std::string> text(const char* s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}

// The member is sent in either case, as null to turn the shortcut off, and never left out.
Json accelerator_arg(const std::optional<std::string>& requested) {
  return {{"accelerator", requested ? Json(*requested) : Json(nullptr)}};
}

// The shortcut service's and the settings file's calls, the only ones this command may make.
std::vector<std::string> shortcut_calls(FakeWorld& world, std::size_t from) {
  // Attempts are logged even when they fail, so a refused "register Ctrl+" shows up here too. The
  // index from cuts off what start-up and earlier requests did.
  auto log = world.log();
  std::vector<std::string> calls;
  for (auto i = from; i < log.size(); ++i)
    if (log[i].starts_with("register ") || log[i].starts_with("unregister ") ||
        log[i].starts_with("settings save"))
      calls.push_back(log[i]);
  return calls;
}

// Rows name only the fields they need, and a field left out is still checked: no calls means none
// may be made, no registered means nothing may be held, and no file means the member must be
// missing.
struct ShortcutCase {
  std::string name;
  // Json(nullptr) and nullopt are different starts: the first has no shortcut, the second gets
  // kDefault.
  std::optional<Json> stored;            // "searchShortcut" in the file; nullopt: absent
  std::set<std::string> taken_at_start;  // held by another application while starting
  std::set<std::string> taken_now;       // held by another application afterwards
  std::vector<const char*> before;       // earlier requests (nullptr: turn off)
  const char* requested = nullptr;       // the request under test (nullptr: turn off)
  // Inserted after the earlier requests have run, so those succeed in reaching the service and the
  // file.
  std::set<std::string> failing;         // failures injected before the request
  // Both outcomes share this string: the dumped JSON on success, the plain error text on failure.
  std::string answer;                    // its answer, or the error text
  std::vector<std::string> calls;        // service and file calls the request made
  std::vector<std::string> registered;   // what the program holds afterwards
  std::optional<Json> file;              // "searchShortcut" saved afterwards; nullopt: absent
  bool writes_line = false;              // the registration failure line on stderr
};

void PrintTo(const ShortcutCase& c, std::ostream* os) {
  *os << c.name;
}

class SearchShortcut : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(SearchShortcut, FollowsTheDecisionTable) {
  const auto& c = GetParam();
  testing::FakeApp fake({"tovira-desktop"}, [&c](FakeWorld& w) {
    if (c.stored) w.settings_saved[kFile] = {{"searchShortcut", *c.stored}};
    w.taken_shortcuts = c.taken_at_start;
  });
  {
    // Replaces the set instead of adding to it, so keys held only during start are free again. The
    // row same_text_with_issue_registers_again relies on this: kDefault is refused at start and
    // accepted on request.
    std::lock_guard lk(fake.world->mutex);
    fake.world->taken_shortcuts = c.taken_now;
  }
  // A request whose shortcut cannot be registered still answers successfully and reports it as
  // shortcutIssue, so the assertion also holds for "Ctrl+".
  for (const char* earlier : c.before)
    ASSERT_TRUE(fake.invoke("main", "set_search_shortcut", accelerator_arg(text(earlier))));
  fake.world->failing.insert(c.failing.begin(), c.failing.end());
  auto from = fake.world->log().size();
  // Capturing starts only now, so lines written by start-up or by an earlier failing request do
  // not count against the request under test.
  testing::CapturedStderr err;
  auto answer = fake.invoke("main", "set_search_shortcut", accelerator_arg(text(c.requested)));

  EXPECT_EQ(answer ? answer->dump() : answer.error(), c.answer);
  EXPECT_EQ(shortcut_calls(*fake.world, from), c.calls);
  EXPECT_EQ(fake.world->registered_shortcuts, c.registered);
  // Looking up a missing key creates a null entry, hence the is_object() test before contains()
  // below.
  auto saved = fake.world->settings_saved[kFile];
  // The "absent" fallback tells a missing member from a stored null, which the rows that turn the
  // shortcut off expect.
  if (c.file)
    EXPECT_EQ(saved.value("searchShortcut", Json("absent")), *c.file);
  else
    EXPECT_FALSE(saved.is_object() && saved.contains("searchShortcut")) << saved.dump();
  // rfind with position 0 tests for a prefix; the reason that follows it in the line is left open.
  if (c.writes_line)
    EXPECT_EQ(err.text().rfind("Could not register the Tovira search shortcut: ", 0), 0u)
        << err.text();
  else
    EXPECT_EQ(err.text(), "");
  // get_desktop_settings reports what the command answered; after a failed save, the change.
  auto settings = fake.invoke("main", "get_desktop_settings");
  // After a failed save the change stays in force in the running program, although the file does
  // not have it.
  if (answer)
    EXPECT_EQ(settings->dump(), answer->dump());
  else
    EXPECT_EQ(settings->at("searchShortcut"), Json(c.requested));
}

// The settings answer, members in their wire order.
std::string answer(const char* shortcut, bool issue) {
  // Put together by hand because the comparison is on dumped text, where member order counts.
  // answer("Alt+K", false) gives
  // {"searchShortcut":"Alt+K","shortcutIssue":null,"autostartEnabled":false}. The last member is
  // fixed, as no case here turns autostart on.
  return std::string(R"({"searchShortcut":)") + (shortcut ? Json(shortcut).dump() : "null") +
         R"(,"shortcutIssue":)" + (issue ? R"("unavailable")" : "null") +
         R"(,"autostartEnabled":false})";
}

const std::string kSave = "settings save desktop-settings.json";

// The conversion is needed: kDefault is a pointer, and a literal cannot be added to it.
const std::string kUnregisterDefault = "unregister " + std::string(kDefault);

// Requests are compared with the current shortcut as text: "Ctrl+Shift+Space" means the same keys
// as kDefault, yet is registered and saved as new. Held keys are compared by meaning, so
// "ctrl+shift+k" blocks "CmdOrCtrl+Shift+K". Repeating the current text does nothing unless an
// issue is pending; then it registers again. When giving up the old shortcut fails, the change
// goes on and both stay held. A failed registration ends the request there, with no unregister and
// no save.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchShortcut,
    ::testing::Values(ShortcutCase{.name = "same_text_no_issue_changes_nothing",
                                   .requested = kDefault,
                                   .answer = answer(kDefault, false),
                                   .registered = {kDefault}},
                      ShortcutCase{.name = "null_while_none_changes_nothing",
                                   .stored = Json(nullptr),
                                   .requested = nullptr,
                                   .answer = answer(nullptr, false),
                                   .file = Json(nullptr)},
                      ShortcutCase{.name = "null_while_none_clears_the_issue",
                                   .stored = Json(nullptr),
                                   .before = {"Ctrl+"},
                                   .requested = nullptr,
                                   .answer = answer(nullptr, false),
                                   .file = Json(nullptr)},
                      ShortcutCase{.name = "null_turns_it_off",
                                   .requested = nullptr,
                                   .answer = answer(nullptr, false),
                                   .calls = {kUnregisterDefault, kSave},
                                   .file = Json(nullptr)},
                      ShortcutCase{.name = "text_while_none_registers",
                                   .stored = Json(nullptr),
                                   .requested = "Alt+K",
                                   .answer = answer("Alt+K", false),
                                   .calls = {"register Alt+K", kSave},
                                   .registered = {"Alt+K"},
                                   .file = Json("Alt+K")},
                      ShortcutCase{.name = "new_valid_text_replaces",
                                   .requested = "Alt+K",
                                   .answer = answer("Alt+K", false),
                                   .calls = {"register Alt+K", kUnregisterDefault, kSave},
                                   .registered = {"Alt+K"},
                                   .file = Json("Alt+K")},
                      ShortcutCase{
                          .name = "another_spelling_of_the_same_keys",
                          .requested = "Ctrl+Shift+Space",
                          .answer = answer("Ctrl+Shift+Space", false),
                          .calls = {"register Ctrl+Shift+Space", kUnregisterDefault, kSave},
                          .registered = {"Ctrl+Shift+Space"},
                          .file = Json("Ctrl+Shift+Space")},
                      ShortcutCase{.name = "text_that_does_not_parse_keeps_the_old",
                                   .requested = "Ctrl+",
                                   .answer = answer(kDefault, true),
                                   .calls = {"register Ctrl+"},
                                   .registered = {kDefault},
                                   .writes_line = true},
                      ShortcutCase{.name = "junk_key_keeps_the_old",
                                   .requested = "Ctrl+Shift+Foo",
                                   .answer = answer(kDefault, true),
                                   .calls = {"register Ctrl+Shift+Foo"},
                                   .registered = {kDefault},
                                   .writes_line = true},
                      ShortcutCase{.name = "keys_held_elsewhere_keep_the_old",
                                   .taken_now = {"ctrl+shift+k"},
                                   .requested = "CmdOrCtrl+Shift+K",
                                   .answer = answer(kDefault, true),
                                   .calls = {"register CmdOrCtrl+Shift+K"},
                                   .registered = {kDefault},
                                   .writes_line = true},
                      ShortcutCase{.name = "issue_stays_until_a_success",
                                   .before = {"Ctrl+"},
                                   .requested = "Shift",
                                   .answer = answer(kDefault, true),
                                   .calls = {"register Shift"},
                                   .registered = {kDefault},
                                   .writes_line = true},
                      ShortcutCase{.name = "same_text_with_issue_registers_again",
                                   .taken_at_start = {kDefault},
                                   .requested = kDefault,
                                   .answer = answer(kDefault, false),
                                   .calls = {"register " + std::string(kDefault), kSave},
                                   .registered = {kDefault},
                                   .file = Json(kDefault)},
                      ShortcutCase{.name = "null_after_a_failure_turns_it_off",
                                   .before = {"Ctrl+"},
                                   .requested = nullptr,
                                   .answer = answer(nullptr, false),
                                   .calls = {kUnregisterDefault, kSave},
                                   .file = Json(nullptr)},
                      ShortcutCase{.name = "old_unregister_failing_is_ignored",
                                   .requested = "Alt+K",
                                   .failing = {"unregister"},
                                   .answer = answer("Alt+K", false),
                                   .calls = {"register Alt+K", kUnregisterDefault, kSave},
                                   .registered = {kDefault, "Alt+K"},
                                   .file = Json("Alt+K")},
                      ShortcutCase{.name = "settings_not_writable_fails_after_the_change",
                                   .requested = "Alt+K",
                                   .failing = {"settings save"},
                                   .answer = "the settings file is not writable",
                                   .calls = {"register Alt+K", kUnregisterDefault, kSave},
                                   .registered = {"Alt+K"}}),
    [](const auto& info) { return info.param.name; });

// Rows fill this by position, so a new or moved member means changing all of them.
struct StartCase {
  std::string name;
  std::optional<Json> stored;
  // The file keeps its content but cannot be read, so the stored "Alt+K" must not show in the
  // answer.
  bool settings_unopenable;
  std::set<std::string> taken;
  std::string answer;
  std::vector<std::string> registered;
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class ShortcutAtStart : public ::testing::TestWithParam<StartCase> {};

// Unlike a failed request, a failed registration at start is silent on stderr and shows only as
// shortcutIssue in the answer.
TEST_P(ShortcutAtStart, RegistersTheStoredShortcut) {
  const auto& c = GetParam();
  testing::CapturedStderr err;
  testing::FakeApp fake({"tovira-desktop"}, [&c](FakeWorld& w) {
    if (c.stored) w.settings_saved[kFile] = {{"searchShortcut", *c.stored}};
    if (c.settings_unopenable) w.failing.insert("settings open");
    w.taken_shortcuts = c.taken;
    w.tray_host = true;  // no tray line on stderr
  });
  EXPECT_EQ(fake.invoke("main", "get_desktop_settings")->dump(), c.answer);
  EXPECT_EQ(fake.world->registered_shortcuts, c.registered);
  EXPECT_EQ(err.text(), "") << "a failure at start writes no line";
  // count() comes first because operator[] would add the very entry whose absence is being
  // checked.
  EXPECT_EQ(
      fake.world->settings_saved.count(kFile) ? fake.world->settings_saved[kFile] : Json(nullptr),
      c.stored ? Json({{"searchShortcut", *c.stored}}) : Json(nullptr))
      << "start-up writes nothing";
}

// A stored value that is not text, such as 3, counts as turned off and raises no issue. Text that
// does not parse is kept and reported: "Ctrl+" is answered back with the issue set and nothing
// held. In default_held_elsewhere the other program's "Ctrl+Shift+Space" blocks the default,
// spelled differently but naming the same keys.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutAtStart,
    ::testing::Values(
        StartCase{"absent_gives_the_default",
                  std::nullopt,
                  false,
                  {},
                  answer(kDefault, false),
                  {kDefault}},
        StartCase{"unopenable_file_gives_the_default",
                  Json("Alt+K"),
                  true,
                  {},
                  answer(kDefault, false),
                  {kDefault}},
        StartCase{"stored_text", Json("Alt+K"), false, {}, answer("Alt+K", false), {"Alt+K"}},
        StartCase{
            "stored_null_registers_nothing", Json(nullptr), false, {}, answer(nullptr, false), {}},
        StartCase{
            "stored_number_registers_nothing", Json(3), false, {}, answer(nullptr, false), {}},
        StartCase{"default_held_elsewhere",
                  std::nullopt,
                  false,
                  {"Ctrl+Shift+Space"},
                  answer(kDefault, true),
                  {}},
        StartCase{"stored_junk", Json("Ctrl+"), false, {}, answer("Ctrl+", true), {}}),
    [](const auto& info) { return info.param.name; });

// A change and a turn-off sent together: whichever ends last, the program holds exactly the
// shortcut the settings say, and no other stays grabbed.
TEST(SearchShortcutChanges, SentTogetherLeaveNoStrayShortcut) {
  // A single round could pass by luck of timing, so the race is run repeatedly, each time on a new
  // app and world.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    testing::FakeApp fake;
    std::atomic<int> answered = 0;
    // The cast gives both elements one type; with a bare nullptr the list's type could not be
    // deduced.
    for (const char* requested : {"Ctrl+Alt+K", static_cast<const char*>(nullptr)}) {
      fake.framework().invoke("main", "set_search_shortcut", accelerator_arg(text(requested)),
                              [&](Result<Json> r) {
                                EXPECT_TRUE(r) << r.error();
                                ++answered;
                              });
    }
    while (answered < 2) fake.framework().run_posted();
    // Held for the rest of the round, so the file and the held shortcuts are read as one
    // consistent pair.
    std::lock_guard lk(fake.world->mutex);
    Json saved = fake.world->settings_saved[kFile].value("searchShortcut", Json(nullptr));
    auto held = fake.world->registered_shortcuts;
    // Two ends are valid: the turn-off came last, so null is saved and nothing held, or the change
    // did, so exactly "Ctrl+Alt+K" is held. held.front() is evaluated only when the check fails,
    // that is, when the list is not empty.
    if (saved.is_null())
      EXPECT_TRUE(held.empty()) << "round " << round << ": still holds " << held.front();
    else
      EXPECT_EQ(held, std::vector<std::string>{saved.get<std::string>()}) << "round " << round;
  }
}

TEST(ShortcutHandler, APressTogglesTheQuickSearchAndAReleaseDoesNothing) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  // Start-up must have installed the handler; calling an empty std::function would throw.
  ASSERT_TRUE(fake.world->shortcut_handler);
  fake.world->shortcut_handler(kDefault, platform::ShortcutEvent::Pressed);
  EXPECT_TRUE(fw.window("desktop-search")->visible);
  EXPECT_TRUE(fw.window("desktop-search")->focused);
  // A release that toggled as well would hide the window as soon as the keys were let go; the
  // unchanged log shows that it makes no call.
  auto before = fake.world->log().size();
  fake.world->shortcut_handler(kDefault, platform::ShortcutEvent::Released);
  EXPECT_EQ(fake.world->log().size(), before);
  // "anything" was never registered: the handler acts on the kind of event and not on the
  // shortcut's text, so a changed shortcut needs no new handler.
  fake.world->shortcut_handler("anything", platform::ShortcutEvent::Pressed);
  EXPECT_FALSE(fw.window("desktop-search")->visible) << "any registered shortcut toggles";
}

}  // namespace
}  // namespace tovira
