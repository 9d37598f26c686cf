/*
 * Exercises the desktop locale from parsing a tag, through the sync_desktop_locale command, to the
 * tray menu and the settings file. The table-driven tests start a FakeApp on a prepared FakeWorld,
 * invoke the command, and compare the state, the tray labels and the calls added to the world's
 * log. Log lines are counted from a length noted after start, so start-up's own calls stay out.
 * Later tests send calls in bursts or with hand-picked arrival numbers, to show that arrival order
 * decides the outcome and that an unchanged value writes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/locale.hpp"
#include "desktop/locale_sync.hpp"
#include "desktop/texts.hpp"
#include "desktop/tray.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using desktop::DesktopLocale;
using platform::fake::FakeWorld;

// Key of the settings file in FakeWorld::settings_saved; the log lines counted below spell the
// same name out, so the two change together.
constexpr const char* kFile = "desktop-settings.json";

TEST(Locale, ParsesExactlyTwoTagsByteForByte) {
  // Anything but exactly "en" or "es" gives PtBr: other case, a region suffix and stray spaces are
  // not normalised. The last entry passes its length because a view built from the bare literal
  // would end at the NUL and be plain "en", which parses as En.
  struct Case {
    std::string_view text;
    DesktopLocale locale;
  } cases[] = {
      {"en", DesktopLocale::En},    {"es", DesktopLocale::Es},
      {"EN", DesktopLocale::PtBr},  {"en-US", DesktopLocale::PtBr},
      {"", DesktopLocale::PtBr},    {"pt-BR", DesktopLocale::PtBr},
      {" en", DesktopLocale::PtBr}, {"es ", DesktopLocale::PtBr},
      {"fr", DesktopLocale::PtBr},  {std::string_view("en\0", 3), DesktopLocale::PtBr},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::parse_locale(c.text), c.locale) << c.text;
  EXPECT_EQ(desktop::locale_tag(DesktopLocale::PtBr), "pt-BR");
  EXPECT_EQ(desktop::locale_tag(DesktopLocale::En), "en");
  EXPECT_EQ(desktop::locale_tag(DesktopLocale::Es), "es");
}

// The dash is written as its three UTF-8 bytes, so the expectation does not depend on the encoding
// of this source. The space after \x94 also ends the escape; a hex digit placed there would be
// read as part of it.
TEST(Locale, StickyNoteTitleUsesAnEmDash) {
  EXPECT_EQ(desktop::text_for(desktop::kStickyNoteTitle, DesktopLocale::PtBr),
            "Tovira \xE2\x80\x94 Nota adesiva");
  EXPECT_EQ(desktop::text_for(desktop::kStickyNoteTitle, DesktopLocale::En),
            "Tovira \xE2\x80\x94 Sticky note");
  EXPECT_EQ(desktop::text_for(desktop::kStickyNoteTitle, DesktopLocale::Es),
            "Tovira \xE2\x80\x94 Nota adhesiva");
}

// The tray menu's texts, "|" for the separator.
std::vector<std::string> labels(const platform::TrayMenu& menu) {
  std::vector<std::string> out;
  for (const auto& entry : menu)
    out.push_back(entry.kind == platform::TrayMenuEntry::Kind::Separator ? "|" : entry.text);
  return out;
}

// Portuguese is also what the cases with an unrecognised tag expect, since such a tag parses to
// PtBr.
const std::vector<std::string> kPortuguese{"Abrir Tovira", "Nova nota adesiva", "Buscar", "|",
                                           "Sair do Tovira"};
const std::vector<std::string> kEnglish{"Open Tovira", "New sticky note", "Search", "|",
                                        "Quit Tovira"};
const std::vector<std::string> kSpanish{"Abrir Tovira", "Nueva nota adhesiva", "Buscar", "|",
                                        "Salir de Tovira"};

// One row of the table. The field saved does double duty: when set, a change is expected, with one
// save and, given a tray, one menu update; when empty, neither may happen.
struct SyncCase {
  std::string name;
  std::optional<std::string> stored;  // "locale" in the file before start
  bool tray_host;
  std::string sent;
  std::string state_after;              // locale_tag of current_locale
  std::optional<std::string> saved;     // "locale" written, or nothing written at all
  std::vector<std::string> menu_after;  // empty: no tray
  bool save_fails = false;
};

void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

class SyncLocale : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncLocale, ChangesStateMenuAndFileOnlyOnAChange) {
  const auto& c = GetParam();
  testing::FakeApp fake({"tovira-desktop"}, [&](FakeWorld& w) {
    w.tray_host = c.tray_host;
    // "other" stands for settings that do not belong to the locale; it must survive the save. This
    // assignment replaces the whole object, so "locale" can be added only after it.
    w.settings_saved[kFile] = {{"other", true}};
    if (c.stored) w.settings_saved[kFile]["locale"] = *c.stored;
    if (c.save_fails) w.failing.insert("settings save");
  });
  auto before = fake.world->log().size();
  auto answer = fake.invoke("main", "sync_desktop_locale", {{"locale", c.sent}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Json(nullptr));
  // Work the command posted has to run before the log and the tray are read.
  fake.framework().run_posted();

  EXPECT_EQ(desktop::locale_tag(fake.app->desktop_state->current_locale.get()), c.state_after);
  auto log = fake.world->log();
  std::vector<std::string> made(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  // A failing save still counts as a change: the attempt is logged once, and the state and the
  // menu move on, while the command answers null as usual.
  bool changed = c.saved.has_value();
  EXPECT_EQ(std::ranges::count(made, "settings save desktop-settings.json"), changed ? 1 : 0);
  EXPECT_EQ(std::ranges::count(made, "set_tray_menu tovira-tray"), changed && c.tray_host ? 1 : 0);
  if (changed && !c.save_fails) {
    EXPECT_EQ(fake.world->settings_saved[kFile]["locale"], *c.saved);
    EXPECT_EQ(fake.world->settings_saved[kFile]["other"], true);
  }
  auto tray = fake.framework().tray();
  // The menus are compared only when there is a tray; menu_after of a row without one is not
  // looked at.
  ASSERT_EQ(tray.has_value(), c.tray_host);
  if (tray) {
    EXPECT_EQ(labels(tray->menu), c.menu_after);
  }
}

// What is saved is the parsed tag, not the text sent: "EN" over a stored "en" parses to PtBr,
// differs from En, and is written as "pt-BR". "fr" with nothing stored parses to the PtBr already
// in force, so nothing is written.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncLocale,
    ::testing::Values(
        SyncCase{"first_change_to_en", std::nullopt, true, "en", "en", "en", kEnglish},
        SyncCase{"same_as_default", std::nullopt, true, "pt-BR", "pt-BR", std::nullopt,
                 kPortuguese},
        SyncCase{"unknown_is_default_too", std::nullopt, true, "fr", "pt-BR", std::nullopt,
                 kPortuguese},
        SyncCase{"same_as_stored", "en", true, "en", "en", std::nullopt, kEnglish},
        SyncCase{"upper_case_back_to_pt_BR", "en", true, "EN", "pt-BR", "pt-BR", kPortuguese},
        SyncCase{"region_back_to_pt_BR", "es", true, "en-US", "pt-BR", "pt-BR", kPortuguese},
        SyncCase{"to_es", "en", true, "es", "es", "es", kSpanish},
        SyncCase{"no_tray_still_state_and_file", std::nullopt, false, "es", "es", "es", {}},
        SyncCase{"failed_save_is_dropped", std::nullopt, true, "en", "en", "en", kEnglish, true}),
    [](const auto& info) { return info.param.name; });

// Changes sent together, as a page's load and the user's choice can be: the workers may take
// them up in another order (a slow disk keeps one worker saving while the next calls queue
// up), yet the state, the tray menu and the file end with the one sent last.
TEST(SyncLocaleRepeated, ChangesSentTogetherEndWithTheLastOneSent) {
  using namespace std::chrono_literals;
  // The tags alternate: round 0 sends en, es, en, es, en, es and must end with es; round 1 starts
  // with es and must end with en. As the expected end differs from one round to the next, a value
  // left over from the previous round cannot pass.
  constexpr int kRounds = 100;
  constexpr int kCalls = 6;
  const char* const kSent[] = {"en", "es"};
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) {
    w.tray_host = true;
    w.settings_save_time = 1ms;
  });
  for (int round = 0; round < kRounds; ++round) {
    // The callbacks hold a reference to this counter, so the round may not end before all kCalls
    // answers are in; the loop below sees to that.
    std::atomic<int> answered = 0;
    for (int call = 0; call < kCalls; ++call)
      fake.framework().invoke("main", "sync_desktop_locale",
                              {{"locale", kSent[(round + call) % 2]}},
                              [&](Result<Json>) { ++answered; });
    while (answered < kCalls) fake.framework().run_posted();
    // One more pass for anything still posted when the last answer was counted.
    fake.framework().run_posted();
    const std::string last = kSent[(round + kCalls - 1) % 2];
    // Read under the world's mutex, which is released again before the assertions run.
    Json saved = [&] {
      std::lock_guard lk(fake.world->mutex);
      return fake.world->settings_saved[kFile].value("locale", Json(nullptr));
    }();
    ASSERT_EQ(desktop::locale_tag(fake.app->desktop_state->current_locale.get()), last)
        << "round " << round;
    ASSERT_EQ(saved, last) << "round " << round;
    ASSERT_EQ(labels(fake.framework().tray()->menu),
              labels(desktop::build_tray_menu(desktop::parse_locale(last))))
        << "round " << round;
  }
}

// Calls taken up out of the order they arrived in (the numbers give that order): an older
// call changes nothing, also after a newer one that found its value already set.
TEST(SyncLocaleRepeated, ACallOlderThanOneTakenIntoAccountChangesNothing) {
  // Calls the function directly, without an app or workers, so the arrival numbers can be chosen
  // by hand.
  auto world = std::make_shared<FakeWorld>();
  auto backend = platform::fake::make_fake_backend(world);
  desktop::DesktopState state;
  auto sync = [&](const char* locale, std::uint64_t arrival) {
    desktop::sync_desktop_locale(state, *backend.framework, *backend.settings, locale, arrival);
  };
  sync("en", 2);
  sync("es", 1);
  EXPECT_EQ(state.current_locale.get(), DesktopLocale::En);
  // Arrival 4 finds En already set and saves nothing, but its number must still be remembered. If
  // only real changes were, 3 would be compared with 2, count as newer and switch to Es.
  sync("en", 4);
  sync("es", 3);
  EXPECT_EQ(state.current_locale.get(), DesktopLocale::En);
  EXPECT_EQ(world->settings_saved[kFile]["locale"], "en");
  EXPECT_EQ(std::ranges::count(world->log(), "settings save desktop-settings.json"), 1);
}

// The second call comes from another label, yet is compared with the same shared state. The whole
// log must stay as it was, which rules out a menu update as well as a save.
TEST(SyncLocaleRepeated, SecondCallWithTheSameValueWritesNothing) {
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  ASSERT_TRUE(fake.invoke("main", "sync_desktop_locale", {{"locale", "en"}}));
  auto before = fake.world->log().size();
  ASSERT_TRUE(fake.invoke("sticky-x", "sync_desktop_locale", {{"locale", "en"}}));
  EXPECT_EQ(fake.world->log().size(), before);
}

// A stored tag is read as strictly as a sent one: "EN" gives the Portuguese menu, and the file is
// left uncorrected.
TEST(HostLocale, StoredLocaleGivesTheTrayItsTextsFromTheStart) {
  for (auto [stored, menu] :
       {std::pair{"es", kSpanish}, std::pair{"en", kEnglish}, std::pair{"EN", kPortuguese}}) {
    testing::FakeApp fake({"tovira-desktop"}, [&](FakeWorld& w) {
      w.tray_host = true;
      w.settings_saved[kFile] = {{"locale", stored}};
    });
    ASSERT_TRUE(fake.framework().tray());
    EXPECT_EQ(labels(fake.framework().tray()->menu), menu) << stored;
    EXPECT_EQ(std::ranges::count(fake.world->log(), "settings save desktop-settings.json"), 0)
        << "reading the locale at start writes nothing";
  }
}

}  // namespace
}  // namespace tovira
