#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "foreign_key_grab.hpp"
#include "platform/fake/fake_backend.hpp"
#include "platform/gtk/portal_shortcuts.hpp"
#include "platform/gtk/session_shortcuts.hpp"
#include "platform/gtk/x11_shortcuts.hpp"
#include "platform/gtk/x11_support.hpp"
#include "portal_stack.hpp"
#include "shortcut_events.hpp"

namespace tovira::platform::gtk::testing {
namespace {

using tovira::testing::ForeignKeyGrab;
using tovira::testing::PortalStack;

// One global shortcut service under test, with a way to have another application hold keys.
struct Subject {
  std::unique_ptr<GlobalShortcuts> service;
  std::shared_ptr<fake::FakeWorld> world;   // the fake's only
  std::unique_ptr<ForeignKeyGrab> foreign;  // the X11 service's only
  std::unique_ptr<PortalStack> portal;      // the portal service's only

  // Another application takes Ctrl+Shift+K (no lock keys), or lets it go.
  void hold_ctrl_shift_k(bool hold) {
    if (world) {
      std::lock_guard lk(world->mutex);
      world->taken_shortcuts =
          hold ? std::set<std::string>{"Ctrl+Shift+K"} : std::set<std::string>{};
      return;
    }
    if (portal) {  // the compositor leaves the keys out of the binding
      portal->standin->set_unbindable(hold ? std::set<std::string>{"CTRL+SHIFT+k"}
                                           : std::set<std::string>{});
      return;
    }
    foreign = hold ? std::make_unique<ForeignKeyGrab>("ctrl+shift", "k") : nullptr;
    if (hold) {
      ASSERT_TRUE(foreign->held());
    }
  }
  // What a registration of `text` that another application's keys stop says.
  std::string taken_error(const std::string& text) const {
    if (portal) return "the desktop portal did not bind the shortcut " + text;
    return "the shortcut " + text + " is taken by another application";
  }
};

// The same cases against the fake and the real services, so that they cannot drift apart:
// X11 key grabs, the same chosen for an X11 display by the session's route, and the desktop
// portal (its real frontend with a stand-in backend).
class ShortcutsContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "fake") {
      subject_.world = std::make_shared<fake::FakeWorld>();
      subject_.service = std::move(fake::make_fake_backend(subject_.world).shortcuts);
    } else if (GetParam() == "portal") {
      if (!g_file_test(tovira::testing::PortalBus::kFrontend, G_FILE_TEST_IS_EXECUTABLE))
        GTEST_SKIP() << "no xdg-desktop-portal";
      subject_.portal = std::make_unique<PortalStack>();
      ASSERT_TRUE(subject_.portal->ready);
      subject_.service = std::make_unique<PortalShortcuts>(
          PortalShortcuts::Options{.bus_address = subject_.portal->bus.address()});
    } else {
      if (!gtk_init_check(nullptr, nullptr) || !is_x11_display(gdk_display_get_default()))
        GTEST_SKIP() << "no X11 display";
      if (GetParam() == "session") {
        auto session = std::make_unique<SessionShortcuts>();
        ASSERT_TRUE(session->initialize());
        ASSERT_EQ(session->route(), ShortcutRoute::KeyGrabs);
        subject_.service = std::move(session);
      } else {
        subject_.service = std::make_unique<X11Shortcuts>();
      }
    }
    ASSERT_TRUE(subject_.service->initialize());
  }
  GlobalShortcuts& service() { return *subject_.service; }
  Subject subject_;
};

TEST_P(ShortcutsContract, TextsThatDoNotParseAreRegistrationErrors) {
  for (const char* junk : {"", "Ctrl+", "Shift", "Ctrl+Shift+Foo", "Ctrl++K", "Hyper+K"}) {
    EXPECT_FALSE(service().register_shortcut(junk)) << junk;
  }
}

TEST_P(ShortcutsContract, RegistersUnregistersAndRefusesUnknownTexts) {
  EXPECT_TRUE(service().register_shortcut("Ctrl+Alt+F7"));
  EXPECT_TRUE(service().register_shortcut("Ctrl+Alt+F7")) << "registering again changes nothing";
  EXPECT_TRUE(service().unregister_shortcut("Ctrl+Alt+F7"));
  EXPECT_FALSE(service().unregister_shortcut("Ctrl+Alt+F7"));
  EXPECT_FALSE(service().unregister_shortcut("Ctrl+"));
}

TEST_P(ShortcutsContract, KeysHeldByAnotherApplicationAreRefusedUntilReleased) {
  subject_.hold_ctrl_shift_k(true);
  auto refused = service().register_shortcut("CommandOrControl+Shift+K");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), subject_.taken_error("CommandOrControl+Shift+K"));
  EXPECT_FALSE(service().unregister_shortcut("CommandOrControl+Shift+K")) << "nothing was kept";
  subject_.hold_ctrl_shift_k(false);
  EXPECT_TRUE(service().register_shortcut("CommandOrControl+Shift+K"));
  EXPECT_TRUE(service().unregister_shortcut("CommandOrControl+Shift+K"));
}

TEST_P(ShortcutsContract, SpellingsOfTheSameKeysAreRegisteredApart) {
  ASSERT_TRUE(service().register_shortcut("Ctrl+Shift+J"));
  ASSERT_TRUE(service().register_shortcut("CommandOrControl+Shift+J"));
  EXPECT_TRUE(service().unregister_shortcut("Ctrl+Shift+J"));
  EXPECT_FALSE(service().unregister_shortcut("Ctrl+Shift+J"));
  EXPECT_TRUE(service().unregister_shortcut("CommandOrControl+Shift+J"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ShortcutsContract,
                         ::testing::Values("fake", "x11", "session", "portal"),
                         [](const auto& info) { return info.param; });

// What the user's keys do to the real service's grabs.
class X11ShortcutKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr) || !is_x11_display(gdk_display_get_default()))
      GTEST_SKIP() << "no X11 display";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(shortcuts_.initialize());
    shortcuts_.set_handler(record_into(seen_));
    ASSERT_TRUE(shortcuts_.register_shortcut(kSentinel));
  }
  // Does the xdotool `actions` as the user would, then presses the sentinel shortcut; gives
  // what the service reported before the sentinel (X delivers the keys in order).
  std::vector<std::string> press(const std::string& actions) {
    seen_.clear();
    EXPECT_EQ(std::system(("xdotool " + actions + " key ctrl+shift+F12").c_str()), 0);
    return events_before_sentinel(seen_, kSentinel);
  }
  static constexpr const char* kSentinel = "Ctrl+Shift+F12";
  X11Shortcuts shortcuts_;
  std::vector<std::string> seen_;
};

TEST_F(X11ShortcutKeys, PressAndReleaseAreReportedWhateverTheLockKeys) {
  ASSERT_TRUE(shortcuts_.register_shortcut("CommandOrControl+Shift+K"));
  const std::vector<std::string> once{"CommandOrControl+Shift+K down",
                                      "CommandOrControl+Shift+K up"};
  EXPECT_EQ(press("key ctrl+shift+k"), once);
  for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
    ASSERT_EQ(std::system((std::string("xdotool key ") + lock).c_str()), 0);  // on
    EXPECT_EQ(press("key ctrl+shift+k"), once) << lock << " on";
  }
  ASSERT_EQ(std::system("xdotool key Num_Lock Caps_Lock"), 0);  // both off again
  EXPECT_EQ(press("key ctrl+k"), std::vector<std::string>{}) << "other modifiers do not match";
  EXPECT_EQ(press("key ctrl+shift+alt+k"), std::vector<std::string>{});
  ASSERT_TRUE(shortcuts_.unregister_shortcut("CommandOrControl+Shift+K"));
  EXPECT_EQ(press("key ctrl+shift+k"), std::vector<std::string>{}) << "released keys";
}

TEST_F(X11ShortcutKeys, KeysStayGrabbedWhileAnotherSpellingIsRegistered) {
  ASSERT_TRUE(shortcuts_.register_shortcut("CommandOrControl+Shift+Space"));
  ASSERT_TRUE(shortcuts_.register_shortcut("Ctrl+Shift+Space"));
  ASSERT_TRUE(shortcuts_.unregister_shortcut("CommandOrControl+Shift+Space"));
  EXPECT_EQ(press("key ctrl+shift+space"),
            (std::vector<std::string>{"Ctrl+Shift+Space down", "Ctrl+Shift+Space up"}));
  ASSERT_TRUE(shortcuts_.unregister_shortcut("Ctrl+Shift+Space"));
  // Released for good: another client can take it now.
  ForeignKeyGrab other("ctrl+shift", "space");
  EXPECT_TRUE(other.held());
}

TEST_F(X11ShortcutKeys, HeldKeyRepeatsAreNotPressesAgain) {
  ASSERT_TRUE(shortcuts_.register_shortcut("Ctrl+Shift+L"));
  EXPECT_EQ(press("keydown ctrl+shift+l sleep 0.8 keyup ctrl+shift+l"),
            (std::vector<std::string>{"Ctrl+Shift+L down", "Ctrl+Shift+L up"}));
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
