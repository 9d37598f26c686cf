/*
 * Drives the tray icon, its menu and the closing of the main window on the fake backend, judging
 * the outcome by window state and by the calls the fake writes to its log. The table tests start a
 * fresh program, bring the windows to a known state, note the log's length, act once and compare
 * what was added since. Comparing the whole tail of the log catches extra or reordered calls as
 * well as missing ones. The last tests cover how the presence of a tray decides what closing the
 * main window does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "desktop/tray.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::PointerButton;
using platform::TrayIconEvent;
using platform::TrayMenuEntry;
using platform::fake::FakeWorld;
using Kind = TrayIconEvent::Kind;

// `from` is a log length taken earlier, so it can't pass the end as long as the log only grows. An
// unchanged log gives an empty vector, which is how tests express that nothing happened.
std::vector<std::string> calls_since(FakeWorld& world, std::size_t from) {
  auto log = world.log();
  return {log.begin() + static_cast<std::ptrdiff_t>(from), log.end()};
}

TEST(TrayIcon, CreatedOnceWithItsIdentityAndMenu) {
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  auto tray = fake.framework().tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->id, "tovira-tray");
  EXPECT_EQ(tray->tooltip, "Tovira");
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_EQ(tray->menu, (platform::TrayMenu{
                            TrayMenuEntry::item("tray-open", "Abrir Tovira"),
                            TrayMenuEntry::item("tray-new-note", "Nova nota adesiva"),
                            TrayMenuEntry::item("tray-search", "Buscar"),
                            TrayMenuEntry::separator(),
                            TrayMenuEntry::item("tray-quit", "Sair do Tovira"),
                        }));
  // The application's window icon, a PNG.
  ASSERT_GT(tray->icon_png.size(), 8u);
  // The hex escape ends after 89 because P is not a hex digit, so the literal is the four bytes
  // that open a PNG signature. The size check above keeps the iterator range valid.
  EXPECT_EQ(std::string(tray->icon_png.begin(), tray->icon_png.begin() + 4), "\x89PNG");
  EXPECT_EQ(std::ranges::count(fake.world->log(), "create_tray tovira-tray"), 1);
}

// Identifiers that match no menu item expect no calls at all, including ones that differ from a
// real item only in case or by a trailing space.
struct ItemCase {
  std::string id;
  std::vector<std::string> calls;  // made by choosing the item, in order
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in place
// of a byte dump.
void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << (c.id.empty() ? "(empty)" : c.id);
}

class TrayMenuItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(TrayMenuItems, ActByExactIdentifier) {
  const auto& c = GetParam();
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  auto& fw = fake.framework();
  // Hiding main and adding a sticky window come before the log length is taken, so neither shows
  // up among the item's calls. The sticky window would reveal an item that acts on more windows
  // than its own.
  ASSERT_TRUE(fw.hide("main"));
  platform::WindowSpec sticky{.label = "sticky-n1", .page = "sticky-note.html"};
  ASSERT_TRUE(fw.create_window(sticky));
  auto before = fake.world->log().size();
  fw.choose_tray_item(c.id);
  EXPECT_EQ(calls_since(*fake.world, before), c.calls);
}

const std::vector<std::string> kBringMain{"show main", "unminimize main", "focus main"};

INSTANTIATE_TEST_SUITE_P(
    Table, TrayMenuItems,
    ::testing::Values(ItemCase{"tray-open", kBringMain},
                      ItemCase{"tray-new-note",
                               {"show main", "unminimize main", "focus main",
                                "emit main desktop:create-sticky-note null"}},
                      // The quick search window was created hidden at start.
                      ItemCase{"tray-search",
                               {"load_page desktop-search", "show desktop-search",
                                "unminimize desktop-search", "focus desktop-search",
                                "emit desktop-search desktop:search-opened null"}},
                      ItemCase{"tray-quit", {"exit 0"}}, ItemCase{"tray-Quit", {}},
                      ItemCase{"tray-open ", {}}, ItemCase{"", {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a test name and needs names to
      // be unique. The index keeps apart identifiers that turn alike once replaced: "tray-open"
      // becomes tray_open_0 and "tray-open " becomes tray_open__5.
      std::string name = info.param.id;
      std::ranges::replace_if(
          name, [](char ch) { return !std::isalnum(ch); }, '_');
      return name.empty() ? std::string("empty") : name + "_" + std::to_string(info.index);
    });

TEST(TrayMenuItemsWithoutMain, NewNoteStillAsksTheMainPage) {
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  // With main destroyed, the show, unminimize and focus calls drop out, but the event is still
  // emitted under main's label.
  ASSERT_TRUE(fake.framework().destroy("main"));
  auto before = fake.world->log().size();
  fake.framework().choose_tray_item("tray-new-note");
  EXPECT_EQ(calls_since(*fake.world, before),
            std::vector<std::string>{"emit main desktop:create-sticky-note null"});
}

struct IconCase {
  std::string name;
  TrayIconEvent event;
  // True expects exactly the calls of kBringMain, false expects an empty log tail.
  bool brings_main;
};

void PrintTo(const IconCase& c, std::ostream* os) {
  *os << c.name;
}

class TrayIconEvents : public ::testing::TestWithParam<IconCase> {};

TEST_P(TrayIconEvents, OnlyLeftReleaseAndLeftDoubleClickBringMainForward) {
  const auto& c = GetParam();
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  auto& fw = fake.framework();
  // Main starts hidden here so that its visibility afterwards tells whether the event brought it
  // forward.
  ASSERT_TRUE(fw.hide("main"));
  auto before = fake.world->log().size();
  fw.tray_icon_event(c.event);
  EXPECT_EQ(calls_since(*fake.world, before),
            c.brings_main ? kBringMain : std::vector<std::string>{});
  EXPECT_EQ(fw.window("main")->visible, c.brings_main);
}

// The last field of each event is true for a press and false for a release, so a left click acts
// once, on its release. Enter, move and leave carry the left button too, which shows that the kind
// is checked and not just the button.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayIconEvents,
    ::testing::Values(
        IconCase{"left_release", {Kind::Click, PointerButton::Left, false}, true},
        IconCase{"left_double", {Kind::DoubleClick, PointerButton::Left, false}, true},
        IconCase{"left_press", {Kind::Click, PointerButton::Left, true}, false},
        IconCase{"right_release", {Kind::Click, PointerButton::Right, false}, false},
        IconCase{"right_press", {Kind::Click, PointerButton::Right, true}, false},
        IconCase{"right_double", {Kind::DoubleClick, PointerButton::Right, false}, false},
        IconCase{"middle_release", {Kind::Click, PointerButton::Middle, false}, false},
        IconCase{"middle_double", {Kind::DoubleClick, PointerButton::Middle, false}, false},
        IconCase{"enter", {Kind::Enter, PointerButton::Left, false}, false},
        IconCase{"move", {Kind::Move, PointerButton::Left, false}, false},
        IconCase{"leave", {Kind::Leave, PointerButton::Left, false}, false}),
    [](const auto& info) { return info.param.name; });

TEST(NoTray, StartUpGoesOnAndClosingMainExits) {
  for (std::string failure : {"", "create_tray"}) {  // no tray host, or the host refuses
    // Must be declared before the program, since the message is written while FakeApp's
    // constructor runs.
    testing::CapturedStderr err;
    testing::FakeApp fake({"tovira-desktop", "--autostart"}, [&](FakeWorld& w) {
      w.tray_host = failure.empty() ? false : true;
      if (!failure.empty()) w.failing.insert(failure);
    });
    EXPECT_EQ(err.text(), "Could not create the Tovira tray icon: no system tray is available\n");
    auto& fw = fake.framework();
    EXPECT_FALSE(fw.tray_exists("tovira-tray"));
    EXPECT_TRUE(fw.window("main")->visible) << "a start at login shows main without a tray";

    auto before = fake.world->log().size();
    // A locale change without a tray saves the settings and still updates the current locale. The
    // exact log shows that no tray call is attempted.
    ASSERT_TRUE(fake.invoke("main", "sync_desktop_locale", {{"locale", "es"}}));
    EXPECT_EQ(calls_since(*fake.world, before),
              std::vector<std::string>{"settings save desktop-settings.json"});
    EXPECT_EQ(fake.app->desktop_state->current_locale.get(), desktop::DesktopLocale::Es);

    // With no tray to bring the window back, closing main is allowed and ends the program with
    // code 0.
    EXPECT_EQ(fw.request_close("main"), platform::CloseDecision::Allow);
    EXPECT_EQ(fake.world->exit_code, 0);
  }
}

TEST(WithTray, ClosingMainHidesItAndTheProgramRuns) {
  testing::CapturedStderr err;
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) { w.tray_host = true; });
  EXPECT_EQ(err.text(), "");
  auto& fw = fake.framework();
  EXPECT_EQ(fw.request_close("main"), platform::CloseDecision::Prevent);
  EXPECT_FALSE(fw.window("main")->visible);
  EXPECT_FALSE(fake.world->exit_code);
  // A left release is what brings the hidden window back, so this closes the loop: hidden by
  // closing, then visible and focused again.
  fw.tray_icon_event({Kind::Click, PointerButton::Left, false});
  EXPECT_TRUE(fw.window("main")->visible);
  EXPECT_TRUE(fw.window("main")->focused);
}

}  // namespace
}  // namespace tovira
