/*
 * Checks the GTK tray over both of its routes: as a StatusNotifierItem that is read and clicked
 * over D-Bus, and as an icon that trayer embeds and xdotool clicks. The tray lives on the test's
 * main thread, so the D-Bus helpers spin the default main context while they wait for its answer,
 * and the watcher answers the tray from a thread of its own. The recorder turns the tray's
 * callbacks into text lines, which the tests compare in order. Cases skip themselves when the
 * display, the session bus or the two programs are missing.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/gtk/tray/dbus_menu.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "platform/gtk/tray/tray_image.hpp"
#include "tray_fixture.hpp"

namespace tovira::testing {
namespace {

using platform::TrayMenuEntry;
using platform::gtk::GtkTray;
using platform::gtk::TrayKind;

// A file that cannot be opened gives an empty vector and no error, because the stream iterator is
// then at its end at once.
std::vector<std::uint8_t> icon_png() {
  std::ifstream in(TOVIRA_SOURCE_ROOT "/host/icons/32x32.png", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TrayBackendTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function only, so a derived SetUp that calls it must look at
  // IsSkipped() before it goes on.
  void SetUp() override {
    // gtk_init_check reports a missing display to its caller, where gtk_init would end the whole
    // test program.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

// A StatusNotifierItem as a panel sees it, with a test watcher on the session bus.
class StatusNotifierTest : public TrayBackendTest {
 protected:
  // The watcher is started before a test creates its tray, since the tray accepts the bus only
  // when a watcher says that a host is there.
  void SetUp() override {
    TrayBackendTest::SetUp();
    if (IsSkipped()) return;
    client_ = connect_session_bus();
    if (!client_) GTEST_SKIP() << "no session bus";
    watcher_ = std::make_unique<SniTestWatcher>();
    ASSERT_TRUE(watcher_->running()) << "another StatusNotifierWatcher runs on this bus";
  }
  // Runs after a skipped SetUp too, hence the check of client_. The tray is removed first, while
  // the watcher and the recorder still exist: the callbacks given to it point into recorder_,
  // which as the later member is destroyed before tray_.
  void TearDown() override {
    tray_.remove();
    watcher_.reset();
    if (client_) g_object_unref(client_);
  }

  // Gives the bus name that the D-Bus helpers address. The check of the kind catches a tray that
  // settled for XEmbed, which would leave the later calls without an object to answer them.
  std::string create(platform::TraySpec spec) {
    auto created = tray_.create(std::move(spec));
    EXPECT_TRUE(created) << created.error();
    EXPECT_EQ(tray_.kind(), TrayKind::StatusNotifier);
    return tray_.bus_name();
  }

  // Reads one property with the standard Get call, as a panel does. The caller owns the returned
  // value and must unref it; null means that the call failed, which is already recorded as a test
  // failure.
  GVariant* property(const std::string& item, const char* name) {
    std::string error;
    GVariant* reply =
        call_spinning(client_, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                      "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), &error);
    EXPECT_TRUE(reply) << name << ": " << error;
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // Get wraps its answer in a variant. Taking it out with "v" gives a reference of its own, so
    // the value outlives the reply that is released next.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  // Strings and object paths come back bare and other types in GVariant's text form, so a boolean
  // reads as "false" and a tooltip as "('', [], 'Tovira', '')". A failed read gives "?", which
  // matches none of the expected texts.
  std::string string_property(const std::string& item, const char* name) {
    GVariant* value = property(item, name);
    if (!value) return "?";
    std::string text;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
      text = g_variant_get_string(value, nullptr);
    } else {
      g_autofree gchar* printed = g_variant_print(value, FALSE);
      text = printed;
    }
    g_variant_unref(value);
    return text;
  }

  // Owned by the fixture and released in TearDown; null when there is no session bus.
  GDBusConnection* client_ = nullptr;
  std::unique_ptr<SniTestWatcher> watcher_;
  GtkTray tray_;
  TrayRecorder recorder_;
};

TEST_F(StatusNotifierTest, RegistersWithTheWatcherAndDescribesItself) {
  auto spec = recorder_.spec(portuguese_menu());
  spec.icon_png = icon_png();
  std::string item = create(std::move(spec));
  // The watcher records registrations on its own thread, so the list may be read only after this
  // wait.
  ASSERT_TRUE(watcher_->wait_for_items(1));
  EXPECT_EQ(watcher_->items(), std::vector<std::string>{item});
  EXPECT_TRUE(tray_.exists("tovira-tray"));
  EXPECT_FALSE(tray_.exists("tovira"));

  EXPECT_EQ(string_property(item, "Id"), "tovira-tray");
  EXPECT_EQ(string_property(item, "Title"), "Tovira");
  EXPECT_EQ(string_property(item, "Status"), "Active");
  EXPECT_EQ(string_property(item, "Menu"), "/MenuBar");
  EXPECT_EQ(string_property(item, "ItemIsMenu"), "false");
  EXPECT_EQ(string_property(item, "ToolTip"), "('', [], 'Tovira', '')");

  GVariant* pixmaps = property(item, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  // Without this check an empty list would pass, as the loop below would not run once.
  ASSERT_GT(g_variant_n_children(pixmaps), 0u);
  for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    // "@ay" hands over a reference to the byte array itself, without unpacking it. The argb
    // pointer below points into that array, so the array is released only at the end of the round.
    g_variant_get_child(pixmaps, i, "(ii@ay)", &width, &height, &bytes);
    gsize size = 0;
    const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
    EXPECT_EQ(size, static_cast<gsize>(width) * height * 4);
    // ARGB in network order: the tile's centre is opaque, the corner transparent.
    gsize centre = (static_cast<gsize>(height / 2) * width + width / 2) * 4;
    // Each pixel takes four bytes with alpha first. In a 32 by 32 picture the centre pixel starts
    // at byte (16 * 32 + 16) * 4 = 2112.
    EXPECT_EQ(argb[centre], 255) << width;
    EXPECT_EQ(argb[0], 0) << width;
    g_variant_unref(bytes);
  }
  g_variant_unref(pixmaps);
}

// Menu items are numbered from 1 in menu order and separators count too: 2 is the new note, 4 the
// separator, 5 quit, and 6 is past the end. Of the six successful calls only four leave a line in
// the recorder, as the scroll and the separator report nothing.
TEST_F(StatusNotifierTest, ExportsTheMenuAndReportsChoicesAndClicks) {
  std::string item = create(recorder_.spec(portuguese_menu()));
  auto shown = exported_menu(client_, item);
  EXPECT_EQ(shown.error, "");
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Abrir Tovira", "Nova nota adesiva", "Buscar",
                                                    "|", "Sair do Tovira"}));

  EXPECT_EQ(call_item(client_, item, "Activate", g_variant_new("(ii)", 10, 10)), "");
  EXPECT_EQ(call_item(client_, item, "SecondaryActivate", g_variant_new("(ii)", 10, 10)), "");
  EXPECT_EQ(call_item(client_, item, "Scroll", g_variant_new("(is)", 1, "vertical")), "");
  EXPECT_EQ(click_exported(client_, item, 2), "");
  EXPECT_EQ(click_exported(client_, item, 4), "") << "a separator does nothing";
  EXPECT_EQ(click_exported(client_, item, 5), "");
  EXPECT_NE(click_exported(client_, item, 6), "") << "no such item";
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"icon left release", "icon middle release",
                                                      "item tray-new-note", "item tray-quit"}));
}

TEST_F(StatusNotifierTest, ContextMenuOpensTheMenuAtThePointer) {
  std::string item = create(recorder_.spec(portuguese_menu()));
  EXPECT_EQ(call_item(client_, item, "ContextMenu", g_variant_new("(ii)", 20, 20)), "");
  EXPECT_EQ(recorder_.seen, std::vector<std::string>{"icon right release"});
  // The answer to ContextMenu does not prove that the menu is already on the screen, so the main
  // context is run until a popup window is mapped.
  EXPECT_TRUE(spin_until(popup_menu_shown));
}

TEST_F(StatusNotifierTest, MenuReplacedFromAnotherThreadReachesHosts) {
  std::string item = create(recorder_.spec(portuguese_menu()));
  // The revision before the change, to compare with the one after it.
  guint32 first = exported_menu(client_, item).revision;
  int layout_updates = 0;
  // The callback runs in the main context of the thread that subscribes, here the default one. The
  // plain int is therefore touched by the main thread only, while it spins.
  guint subscription = g_dbus_connection_signal_subscribe(
      client_, nullptr, "com.canonical.dbusmenu", "LayoutUpdated", "/MenuBar", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer count) { ++*static_cast<int*>(count); },
      &layout_updates, nullptr);
  platform::TrayMenu spanish{
      TrayMenuEntry::item("tray-open", "Abrir Tovira"),
      TrayMenuEntry::item("tray-new-note", "Nueva nota adhesiva"),
      TrayMenuEntry::item("tray-search", "Buscar"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item("tray-quit", "Salir de Tovira"),
  };
  // Starts as a failure, so that the check below cannot pass unless the worker has stored a
  // result.
  Status replaced = fail("not run");
  std::thread worker([&] { replaced = tray_.set_menu("tovira-tray", spanish); });
  // The main thread does not spin during the join. set_menu must therefore return without waiting
  // for the main thread, or the two would wait for each other forever.
  worker.join();
  EXPECT_TRUE(replaced);
  EXPECT_FALSE(tray_.set_menu("other", spanish));
  // The menu that was refused for the unknown identifier must not be announced, so exactly one
  // signal is expected.
  EXPECT_TRUE(spin_until([&] { return layout_updates == 1; }));
  auto shown = exported_menu(client_, item);
  // A host tells a new layout from the one it has by the revision, so new texts under the old
  // number would not be enough.
  EXPECT_GT(shown.revision, first);
  EXPECT_EQ(shown.labels, (std::vector<std::string>{"Abrir Tovira", "Nueva nota adhesiva", "Buscar",
                                                    "|", "Salir de Tovira"}));
  // The subscription holds the address of a local variable and must end before that variable does.
  g_dbus_connection_signal_unsubscribe(client_, subscription);
}

TEST_F(StatusNotifierTest, RegistersAgainWithARestartedWatcher) {
  std::string item = create(recorder_.spec(portuguese_menu()));
  ASSERT_TRUE(watcher_->wait_for_items(1));
  // The old watcher has to give up the bus name first. Assigning the new one directly would
  // construct it while the old one still owned the name, and running() would be false.
  watcher_.reset();  // the panel goes away and comes back
  watcher_ = std::make_unique<SniTestWatcher>();
  ASSERT_TRUE(watcher_->running());
  // Spins instead of calling wait_for_items, which would hold the main thread still, so that the
  // tray can react to the name's return in the meantime.
  EXPECT_TRUE(spin_until([&] { return !watcher_->items().empty(); }));
  EXPECT_EQ(watcher_->items(), std::vector<std::string>{item});
}

// In the D-Bus menu a single underscore marks the access key and a double one stands for the
// character itself. Each underscore is doubled on its own, so one becomes two and two become four.
// The exported label is read back raw, still with both.
TEST_F(StatusNotifierTest, LabelsKeepTheirUnderscores) {
  EXPECT_EQ(platform::gtk::dbusmenu_label("a_b__c"), "a__b____c");
  std::string item = create(recorder_.spec({TrayMenuEntry::item("x", "Open_file")}));
  EXPECT_EQ(exported_menu(client_, item).labels, std::vector<std::string>{"Open__file"});
}

// No tray manager on this display, and on the bus (if any) a watcher that no host listens to:
// it would show nothing, so the tray must not settle for it.
TEST_F(TrayBackendTest, WithoutATrayHostCreationFails) {
  SniTestWatcher watcher({.host_registered = false});
  GtkTray tray;
  TrayRecorder recorder;
  auto created = tray.create(recorder.spec(portuguese_menu()));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no system tray is available");
  EXPECT_FALSE(tray.exists("tovira-tray"));
  // Creation has to fail before anything is registered, so that no dead item is left with the
  // watcher.
  EXPECT_TRUE(watcher.items().empty());
  EXPECT_FALSE(tray.set_menu("tovira-tray", portuguese_menu()));
}

// The junk starts with the first four bytes of the PNG signature and goes wrong at the fifth, so a
// look at the beginning alone would accept it. The real icon at the end shows that the function
// does not simply refuse everything.
TEST(TrayImage, BadBytesGiveNoImage) {
  EXPECT_FALSE(platform::gtk::pixbuf_from_png({}));
  std::vector<std::uint8_t> junk{0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(platform::gtk::pixbuf_from_png(junk));
  EXPECT_TRUE(platform::gtk::pixbuf_from_png(icon_png()));
}

// The icon embedded in a real XEmbed tray (trayer), clicked with xdotool.
class XembedTest : public TrayBackendTest {
 protected:
  void SetUp() override {
    TrayBackendTest::SetUp();
    if (IsSkipped()) return;
    g_autofree gchar* trayer = g_find_program_in_path("trayer");
    g_autofree gchar* xdotool = g_find_program_in_path("xdotool");
    if (!trayer || !xdotool) GTEST_SKIP() << "trayer and xdotool are needed";
    // GLib reads the arguments up to the null pointer, which has to stay last.
    const char* argv[] = {"trayer",      "--edge",   "top",     "--align", "left",
                          "--widthtype", "pixel",    "--width", "48",      "--heighttype",
                          "pixel",       "--height", "32",      nullptr};
    // Returns as soon as the program is started, not when its tray is ready; the test makes up for
    // that by trying to create the icon repeatedly.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                              nullptr, nullptr, &trayer_, nullptr));
  }
  void TearDown() override {
    tray_.remove();
    // Zero means that trayer was never started, as after a skip. The check matters because kill
    // with process 0 signals the whole process group, the test program included.
    if (trayer_) {
      kill(trayer_, SIGTERM);
      int status = 0;
      waitpid(trayer_, &status, 0);
    }
  }

  // Clicks the embedded icon's centre with xdotool: "1", "3", "--repeat 2 --delay 80 1"...
  // (mousemove --sync waits for a movement, so the pointer is moved only when elsewhere).
  void click(const GdkRectangle& area, const std::string& how) {
    // For an icon of 24 by 24 at (4, 2) this gives "16 14".
    std::string centre =
        std::to_string(area.x + area.width / 2) + " " + std::to_string(area.y + area.height / 2);
    std::string command = "xdotool click " + how;
    if (pointer_at_ != centre) command = "xdotool mousemove --sync " + centre + " click " + how;
    pointer_at_ = centre;
    // A failed ASSERT leaves this helper only; the calling test goes on and notices the missing
    // click when it waits for the events.
    ASSERT_EQ(run_command(command), 0) << command;
  }

  // The centre clicked last, in the "x y" form of the command; empty until the first click.
  std::string pointer_at_;

  GPid trayer_ = 0;
  GtkTray tray_;
  TrayRecorder recorder_;
};

TEST_F(XembedTest, EmbeddedIconReportsEveryClickAndOpensTheMenuOnTheRight) {
  auto spec = recorder_.spec(portuguese_menu());
  spec.icon_png = icon_png();
  // trayer needs a moment to claim the tray selection; until then creation fails.
  Status created = fail("not tried");
  ASSERT_TRUE(spin_until([&] {
    // The spec is copied into each attempt, not moved, so that a retry still has its menu, icon
    // and callbacks.
    created = tray_.create(spec);
    return created.has_value();
  })) << created.error();
  EXPECT_EQ(tray_.kind(), TrayKind::Xembed);
  std::optional<GdkRectangle> area;
  // Returns as soon as at least n lines are there. It does not notice surplus ones; the comparison
  // of the whole list after it does.
  auto wait_seen = [&](std::size_t n, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return spin_until([&] { return recorder_.seen.size() >= n; }, limit);
  };
  // Without a window manager, trayer may still move its panel after the icon is embedded: a
  // click that found nothing is tried again at the icon's place as it is then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The area may be absent or not yet placed, so a click waits for a position on the screen and
    // a real width.
    ASSERT_TRUE(spin_until([&] {
      area = tray_.embedded_area();
      return area && area->x >= 0 && area->y >= 0 && area->width > 0;
    }));
    recorder_.seen.clear();
    pointer_at_.clear();
    click(*area, "1");
    // Three seconds keep a missed click cheap, with at most five attempts. The wait after the loop
    // has the full limit and fails the test if none of them hit.
    if (wait_seen(2, std::chrono::seconds(3))) break;
  }
  ASSERT_TRUE(wait_seen(2));
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"icon left press", "icon left release"}));
  recorder_.seen.clear();
  // Past the double-click time, so that the next two clicks pair only with each other.
  spin_until([] { return false; }, std::chrono::seconds(1));
  // The clicks are 60 ms apart, close enough to make a pair. GDK reports the second press twice,
  // first as a press and then as a double click, which makes five lines where two single clicks
  // make four.
  click(*area, "--repeat 2 --delay 60 1");
  ASSERT_TRUE(wait_seen(5));
  EXPECT_EQ(recorder_.seen,
            (std::vector<std::string>{"icon left press", "icon left release", "icon left press",
                                      "icon left double", "icon left release"}));
  recorder_.seen.clear();
  click(*area, "2");
  ASSERT_TRUE(wait_seen(2));
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"icon middle press", "icon middle release"}));

  // The right button opens the menu; the last item chosen with the keyboard is "quit".
  recorder_.seen.clear();
  click(*area, "3");
  ASSERT_TRUE(wait_seen(1));
  EXPECT_EQ(recorder_.seen.front(), "icon right press");
  // The keys may be sent only once the menu is up, or they would go to whatever has the keyboard
  // then.
  ASSERT_TRUE(spin_until(popup_menu_shown));
  ASSERT_EQ(run_command("xdotool key Up Return"), 0);
  ASSERT_TRUE(
      spin_until([&] { return std::ranges::count(recorder_.seen, "item tray-quit") == 1; }));
  // Counts the lines of all items, so a second entry chosen by the same keys would show here.
  EXPECT_EQ(std::ranges::count_if(recorder_.seen,
                                  [](const std::string& s) { return s.starts_with("item"); }),
            1);
}

}  // namespace
}  // namespace tovira::testing
