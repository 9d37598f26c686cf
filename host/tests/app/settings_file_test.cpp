/*
 * Checks how the desktop settings are read, written, and gathered into a snapshot. The table seeds
 * the fake store's file with one key and compares what the readers make of it, which pins down the
 * fallback for absent, malformed and unopenable settings. The write test then looks at the saved
 * file and the failures a caller is told of. The last tests cover state kept in memory: the order
 * in which the snapshot takes two locks, and the start-at-login answer, which is kept until
 * something refreshes or replaces it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "desktop/desktop_settings.hpp"
#include "desktop/locale.hpp"
#include "desktop/settings_file.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::fake::FakeWorld;

constexpr const char* kFile = "desktop-settings.json";

// What a key reads as, in JSON, so that every key fits one table.
Json read_as_json(platform::SettingsStore& store, const std::string& key) {
  // Keys are matched by name and anything else is read as the sticky-note list, so a new key in
  // the table needs its own branch here.
  if (key == "locale") return std::string(desktop::locale_tag(desktop::read_locale_setting(store)));
  if (key == "searchShortcut") {
    auto shortcut = desktop::read_search_shortcut_setting(store);
    // An empty optional becomes null, which lets the table tell "no shortcut" (null) from "the
    // default shortcut" (text).
    return shortcut ? Json(*shortcut) : Json(nullptr);
  }
  return desktop::sticky_note_list_json(desktop::read_sticky_notes_setting(store));
}

struct KeyCase {
  std::string name;
  std::string key;
  // Json(nullptr) is a key stored as null, which is not the same as absent: for searchShortcut the
  // first reads as null and the second as the default.
  std::optional<Json> stored;  // the key's value in the file; nullopt: absent
  Json expected;
  bool store_fails = false;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SettingsKeys, ReadByTheTable) {
  const auto& c = GetParam();
  auto world = std::make_shared<FakeWorld>();
  // The unrelated key is in the file for every case, so "absent" means a missing key in an
  // existing file.
  Json file = {{"unknownKey", 1}};
  if (c.stored) file[c.key] = *c.stored;
  world->settings_saved[kFile] = file;
  // The cases that use this also store a valid value, such as "en", so an answer of "pt-BR" can
  // only come from the failed opening.
  if (c.store_fails) world->failing.insert("settings open");
  auto backend = platform::fake::make_fake_backend(world);
  EXPECT_EQ(read_as_json(*backend.settings, c.key), c.expected);
  EXPECT_TRUE(world->log().empty()) << "a read never saves";
}

const Json kRecord = {{"workspaceId", "w"}, {"documentId", "d"}, {"pinned", true}, {"open", true}};
// What a note reads as when its flags are left out: both false.
const Json kBareRecord = {
    {"workspaceId", "w"}, {"documentId", "d"}, {"pinned", false}, {"open", false}};

// Locales must match exactly, so "EN" and "en-US" fall back to "pt-BR". A stored shortcut that is
// not text reads as null, not as the default. Notes are all or nothing: one good record beside one
// without a documentId gives an empty list. A note may be an object, where unknown keys are
// dropped, or an array of workspace, document, pinned and open; ["w", "d"] is enough and leaves
// both flags false, while one or five elements are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsKeys,
    ::testing::Values(
        KeyCase{"locale_absent", "locale", std::nullopt, "pt-BR"},
        KeyCase{"locale_store_unopenable", "locale", Json("en"), "pt-BR", true},
        KeyCase{"locale_number", "locale", Json(1), "pt-BR"},
        KeyCase{"locale_null", "locale", Json(nullptr), "pt-BR"},
        KeyCase{"locale_array", "locale", Json::array({"en"}), "pt-BR"},
        KeyCase{"locale_upper_case", "locale", Json("EN"), "pt-BR"},
        KeyCase{"locale_region", "locale", Json("en-US"), "pt-BR"},
        KeyCase{"locale_en", "locale", Json("en"), "en"},
        KeyCase{"locale_es", "locale", Json("es"), "es"},
        KeyCase{"locale_pt_BR", "locale", Json("pt-BR"), "pt-BR"},
        KeyCase{"shortcut_absent", "searchShortcut", std::nullopt, "CommandOrControl+Shift+Space"},
        KeyCase{"shortcut_store_unopenable", "searchShortcut", Json("Alt+K"),
                "CommandOrControl+Shift+Space", true},
        KeyCase{"shortcut_null", "searchShortcut", Json(nullptr), nullptr},
        KeyCase{"shortcut_number", "searchShortcut", Json(5), nullptr},
        KeyCase{"shortcut_object", "searchShortcut", Json::object(), nullptr},
        KeyCase{"shortcut_false", "searchShortcut", Json(false), nullptr},
        KeyCase{"shortcut_text", "searchShortcut", Json("Alt+K"), "Alt+K"},
        KeyCase{"notes_absent", "stickyNotes", std::nullopt, Json::array()},
        KeyCase{"notes_store_unopenable", "stickyNotes", Json::array({kRecord}), Json::array(),
                true},
        KeyCase{"notes_object", "stickyNotes", kRecord, Json::array()},
        KeyCase{"notes_text", "stickyNotes", Json("[]"), Json::array()},
        KeyCase{"notes_one_lacks_document", "stickyNotes",
                Json::array({kRecord, {{"workspaceId", "w2"}}}), Json::array()},
        KeyCase{"notes_flag_not_boolean", "stickyNotes",
                Json::array({{{"workspaceId", "w"}, {"documentId", "d"}, {"pinned", 1}}}),
                Json::array()},
        KeyCase{"notes_id_not_text", "stickyNotes",
                Json::array({{{"workspaceId", "w"}, {"documentId", 7}}}), Json::array()},
        KeyCase{"notes_array_too_short", "stickyNotes", Json::array({Json::array({"w"})}),
                Json::array()},
        KeyCase{"notes_array_too_long", "stickyNotes",
                Json::array({Json::array({"w", "d", true, true, 0})}), Json::array()},
        KeyCase{"notes_null_element", "stickyNotes", Json::array({nullptr}), Json::array()},
        KeyCase{"notes_valid_in_both_forms", "stickyNotes",
                Json::array({{{"documentId", "d"},
                              {"open", true},
                              {"extra", 1},
                              {"pinned", true},
                              {"workspaceId", "w"}},
                             Json::array({"w", "d"}),
                             Json::array({"w", "d", true, true})}),
                Json::array({kRecord, kBareRecord, kRecord})},
        KeyCase{"notes_flags_absent", "stickyNotes",
                Json::array({{{"workspaceId", "w"}, {"documentId", "d"}}}),
                Json::array({kBareRecord})}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsWrite, SetsOneKeySavesAtOnceAndKeepsTheRest) {
  auto world = std::make_shared<FakeWorld>();
  world->settings_saved[kFile] = {{"unknownKey", {1, 2}}, {"locale", "es"}};
  auto backend = platform::fake::make_fake_backend(world);
  ASSERT_TRUE(desktop::write_setting(*backend.settings, "searchShortcut", nullptr));
  EXPECT_EQ(world->log(), std::vector<std::string>{"settings save desktop-settings.json"});
  // The null is written as a value and the key is not removed, because a missing key would read as
  // the default shortcut again.
  EXPECT_EQ(world->settings_saved[kFile],
            Json({{"unknownKey", {1, 2}}, {"locale", "es"}, {"searchShortcut", nullptr}}));

  world->failing.insert("settings save");
  EXPECT_FALSE(desktop::write_setting(*backend.settings, "locale", "en"));
  // Assigning replaces the whole set, so the save fault is gone and the opening alone causes this
  // failure.
  world->failing = {"settings open"};
  EXPECT_FALSE(desktop::write_setting(*backend.settings, "locale", "en"));
}

// A snapshot that took shortcut_issue first, or released search_shortcut before taking
// shortcut_issue, would never be seen holding search_shortcut while it waits here.
TEST(SettingsSnapshot, TakesSearchShortcutBeforeShortcutIssue) {
  desktop::DesktopState state;
  state.search_shortcut.set("Alt+K");
  state.shortcut_issue.set(desktop::ShortcutIssue::Unavailable);
  Json snapshot;
  // Held before the reader starts; otherwise the snapshot could run to its end without ever
  // waiting, and there would be nothing to observe.
  std::unique_lock issue(state.shortcut_issue.mutex());
  std::thread reader([&] { snapshot = desktop::settings_snapshot(state, true); });
  bool seen_holding = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!seen_holding && std::chrono::steady_clock::now() < give_up) {
    // Success means the reader does not hold search_shortcut yet, so the lock is given back at
    // once to let it in. Failure is the sign looked for: the reader has it and is stuck on
    // shortcut_issue.
    if (state.search_shortcut.mutex().try_lock()) {
      state.search_shortcut.mutex().unlock();
      std::this_thread::yield();
    } else {
      seen_holding = true;
    }
  }
  // Must come before the join, since the reader cannot finish while this lock is held. The join in
  // turn makes `snapshot` readable without a race.
  issue.unlock();
  reader.join();
  EXPECT_TRUE(seen_holding) << "the snapshot waited for shortcut_issue without holding "
                               "search_shortcut";
  // Compared as text, so the order of the keys is checked as well as their values.
  EXPECT_EQ(snapshot.dump(),
            R"({"searchShortcut":"Alt+K","shortcutIssue":"unavailable","autostartEnabled":true})");
}

// The main thread must not ask the system on every call: the answer is kept, and asked again
// off the main thread when the main window gains focus.
TEST(DesktopSettings, StartAtLoginAnswerIsKeptAndRefreshedOnFocus) {
  testing::FakeApp fake;
  auto asked = [&] { return std::ranges::count(fake.world->log(), "autostart is_enabled"); };
  auto enabled = [&] { return (*fake.invoke("main", "get_desktop_settings"))["autostartEnabled"]; };
  EXPECT_EQ(asked(), 1) << "asked once at start";
  EXPECT_EQ(enabled(), false);
  auto asked_before = asked();
  {
    // The answer can be asked for on another thread, so the change is made under the world's
    // mutex.
    std::lock_guard lk(fake.world->mutex);
    fake.world->autostart_enabled = true;  // changed outside the program
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled(), false);
  EXPECT_EQ(asked(), asked_before);

  // Of these three events only the last may ask again; the others are another window's focus and
  // the main window losing it.
  fake.framework().window_event("desktop-search", platform::WindowEvent::Focused);
  fake.framework().window_event("main", platform::WindowEvent::Unfocused);
  fake.framework().window_event("main", platform::WindowEvent::Focused);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The refresh runs on another thread, so the new answer arrives at no fixed moment. Polling does
  // not spoil the count, because each read uses the kept answer.
  while (enabled() != true && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(enabled(), true);
  EXPECT_EQ(asked(), asked_before + 1) << "only the main window's focus asks again";
}

TEST(DesktopSettings, StartAtLoginAnswerIsKeptUntilAskedAgain) {
  auto world = std::make_shared<FakeWorld>();
  auto backend = platform::fake::make_fake_backend(world);
  desktop::StartAtLogin login{*backend.autostart};
  desktop::AutostartAnswer answer;
  world->autostart_enabled = true;
  EXPECT_TRUE(answer.current(login)) << "asks while nothing is kept";
  world->autostart_enabled = false;
  EXPECT_TRUE(answer.current(login));
  answer.refresh(login);
  EXPECT_FALSE(answer.current(login));
  // Replaces the answer without asking: the world still says off, yet the next read is true.
  answer.keep(true);
  EXPECT_TRUE(answer.current(login)) << "the writer's answer";
  world->failing.insert("autostart");
  answer.refresh(login);
  EXPECT_FALSE(answer.current(login)) << "a failure reads as off";
}

}  // namespace
}  // namespace tovira
