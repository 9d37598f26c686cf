/*
 * Runs the session's shortcut service against a headless weston display and a private message bus,
 * once with a portal behind it and once without. The display and GTK are set up once for the
 * suite, because GTK is initialised per process and must find the Wayland environment already in
 * place. Each test then creates its own bus and its own service on it.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/session_shortcuts.hpp"
#include "portal_stack.hpp"
#include "shortcut_events.hpp"
#include "weston_display.hpp"

namespace tovira::platform::gtk::testing {
namespace {

using tovira::testing::PortalBus;
using tovira::testing::PortalStack;
using tovira::testing::WestonDisplay;

// The session's global shortcuts on a Wayland display without X11, as the GTK backend makes
// them, with the desktop portal at a private bus.
class WaylandSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning here leaves weston_ null, which SetUp turns into a skip. A weston that is
    // installed but does not start leaves the object in place and makes the tests fail instead.
    if (std::system("command -v weston >/dev/null") != 0) return;
    weston_ = new WestonDisplay();
    if (!weston_->running()) return;
    // Has to precede gtk_init_check, which reads these environment variables when it opens the
    // display.
    weston_->make_default();
    toolkit_ = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    delete weston_;
    weston_ = nullptr;
  }
  void SetUp() override {
    if (!weston_) GTEST_SKIP() << "no weston";
    ASSERT_TRUE(weston_->running());
    ASSERT_TRUE(toolkit_) << "GTK did not open the Wayland display";
    if (!g_file_test(PortalBus::kFrontend, G_FILE_TEST_IS_EXECUTABLE))
      GTEST_SKIP() << "no xdg-desktop-portal";
  }
  // The GTK backend's service, talking to the portal of `bus`.
  std::unique_ptr<SessionShortcuts> session_shortcuts(const PortalBus& bus) {
    auto shortcuts =
        std::make_unique<SessionShortcuts>(PortalShortcuts::Options{.bus_address = bus.address()});
    EXPECT_TRUE(shortcuts->initialize());
    // Holds with and without a portal on the bus: the route is settled by the session, and a
    // missing portal shows only when a shortcut is registered.
    EXPECT_EQ(shortcuts->route(), ShortcutRoute::Portal);
    return shortcuts;
  }
  static inline WestonDisplay* weston_ = nullptr;
  static inline bool toolkit_ = false;
};

TEST_F(WaylandSession, ShortcutsGoThroughTheDesktopPortal) {
  PortalStack portal;
  ASSERT_TRUE(portal.ready);
  auto shortcuts = session_shortcuts(portal.bus);
  std::vector<std::string> seen;
  shortcuts->set_handler(record_into(seen));
  ASSERT_TRUE(shortcuts->register_shortcut("CommandOrControl+Shift+Space"));
  ASSERT_TRUE(portal.standin->send("CTRL+SHIFT+space", true));
  ASSERT_TRUE(portal.standin->send("CTRL+SHIFT+space", false));
  // Waits up to ten seconds for both events, as they arrive over the bus after send() has
  // returned.
  EXPECT_TRUE(spin_until([&] { return seen.size() == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(seen, (std::vector<std::string>{"CommandOrControl+Shift+Space down",
                                            "CommandOrControl+Shift+Space up"}));
}

TEST_F(WaylandSession, WithoutAPortalRegistrationFailsWithAClearText) {
  PortalBus bus;
  // The bus itself must run, so that the refusal below is due to the absent portal and not to a
  // failed connection.
  ASSERT_TRUE(bus.running());
  auto shortcuts = session_shortcuts(bus);
  auto refused = shortcuts->register_shortcut("CommandOrControl+Shift+Space");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "global shortcuts need the desktop portal (xdg-desktop-portal), and none runs on the "
            "session bus");
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
