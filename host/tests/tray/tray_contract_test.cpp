// The same cases against the fake framework's tray and the real StatusNotifierItem, so that
// tests written against the fake keep meaning what the desktop does.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>

#include "platform/fake/fake_backend.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"
#include "tray_fixture.hpp"

namespace tovira::testing {
namespace {

using platform::TrayMenu;
using platform::TrayMenuEntry;

// A tray icon and a user in front of it.
class TrayUnderTest {
 public:
  // The fixture deletes the trays through this base, so the destructor must be virtual for the
  // real tray's cleanup to run.
  virtual ~TrayUnderTest() = default;
  virtual Status create(platform::TraySpec spec) = 0;
  virtual bool exists(std::string_view id) = 0;
  virtual Status set_menu(std::string_view id, TrayMenu menu) = 0;
  // Lets the main thread do what was handed to it.
  virtual void run_main_thread() = 0;
  // The texts the user sees in the menu, "|" for a separator.
  virtual std::vector<std::string> shown_labels() = 0;
  // The user chooses the entry at `index` (0-based, in menu order).
  virtual void choose(std::size_t index) = 0;
  // The user clicks the icon with the primary button.
  virtual void primary_click() = 0;
};

// Works wholly in memory: the user's actions are calls to the fake framework, and the labels are
// read from the menu it holds, with no display or bus.
class FakeTray : public TrayUnderTest {
 public:
  // The framework is built from the world, so world_ has to stay declared before fw_.
  FakeTray() : world_(std::make_shared<platform::fake::FakeWorld>()), fw_(world_) {
    world_->tray_host = true;
  }
  Status create(platform::TraySpec spec) override { return fw_.create_tray(std::move(spec)); }
  bool exists(std::string_view id) override { return fw_.tray_exists(id); }
  Status set_menu(std::string_view id, TrayMenu menu) override {
    return fw_.set_tray_menu(id, std::move(menu));
  }
  void run_main_thread() override { fw_.run_posted(); }
  std::vector<std::string> shown_labels() override {
    std::vector<std::string> out;
    auto tray = fw_.tray();
    for (const auto& e : tray->menu)
      out.push_back(e.kind == TrayMenuEntry::Kind::Separator ? "|" : e.text);
    return out;
  }
  // Only real items are passed on, so choosing index 3 of the Portuguese menu, its separator, does
  // nothing, as on the desktop. An index past the end throws from at().
  void choose(std::size_t index) override {
    auto entry = fw_.tray()->menu.at(index);
    if (entry.kind == TrayMenuEntry::Kind::Item) fw_.choose_tray_item(entry.id);
  }
  // The final false says that the button is not pressed, so the click is recorded as a release.
  void primary_click() override {
    fw_.tray_icon_event(
        {platform::TrayIconEvent::Kind::Click, platform::PointerButton::Left, false});
  }

 private:
  std::shared_ptr<platform::fake::FakeWorld> world_;
  platform::fake::FakeFramework fw_;
};

// Plays the panel's part over D-Bus: labels, choices and clicks go through the exported objects
// and not through the tray's own methods, so the export is tested with them.
class StatusNotifierTray : public TrayUnderTest {
 public:
  StatusNotifierTray() : client_(connect_session_bus()) {}
  // The tray is removed while the connection and the watcher are still there. The members then go
  // in reverse order, so the watcher also outlives the tray object.
  ~StatusNotifierTray() override {
    tray_.remove();
    if (client_) g_object_unref(client_);
  }
  // Must hold before any other method is used, since the D-Bus helpers need the connection and the
  // tray needs the watcher.
  bool usable() const { return client_ && watcher_.running(); }
  Status create(platform::TraySpec spec) override { return tray_.create(std::move(spec)); }
  bool exists(std::string_view id) override { return tray_.exists(id); }
  Status set_menu(std::string_view id, TrayMenu menu) override {
    return tray_.set_menu(id, std::move(menu));
  }
  // Runs the default main context until it has nothing ready, for five seconds at most. It does
  // not wait for work that has yet to arrive.
  void run_main_thread() override {
    spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(5));
  }
  std::vector<std::string> shown_labels() override {
    return exported_menu(client_, tray_.bus_name()).labels;
  }
  // Exported items are numbered from 1 and separators count, so index 4, the last Portuguese
  // entry, is item 5.
  void choose(std::size_t index) override {
    EXPECT_EQ(click_exported(client_, tray_.bus_name(), static_cast<int>(index) + 1), "");
  }
  // A panel reports the primary click as Activate, and the tray has to turn that into the same
  // left release that the fake produces.
  void primary_click() override {
    EXPECT_EQ(call_item(client_, tray_.bus_name(), "Activate", g_variant_new("(ii)", 0, 0)), "");
  }

 private:
  GDBusConnection* client_;
  SniTestWatcher watcher_;
  platform::gtk::GtkTray tray_;
};

class TrayContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The fake returns before GTK is touched, so its cases run on machines without a display as
    // well.
    if (GetParam() == "fake") {
      tray_ = std::make_unique<FakeTray>();
      return;
    }
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    // Kept in a local until it proves usable. After a skip tray_ stays null, which does no harm
    // because the test body is not run then.
    auto real = std::make_unique<StatusNotifierTray>();
    if (!real->usable()) GTEST_SKIP() << "no session bus to put a watcher on";
    tray_ = std::move(real);
  }

  std::unique_ptr<TrayUnderTest> tray_;
  TrayRecorder recorder_;
};

TEST_P(TrayContract, CreatedOnceAndFoundByIdentifier) {
  EXPECT_FALSE(tray_->exists("tovira-tray"));
  ASSERT_TRUE(tray_->create(recorder_.spec(portuguese_menu())));
  EXPECT_TRUE(tray_->exists("tovira-tray"));
  EXPECT_FALSE(tray_->exists("tovira-tray2"));
  // A second creation with the same identifier is refused, and the refusal must leave the first
  // tray in place.
  EXPECT_FALSE(tray_->create(recorder_.spec(portuguese_menu())));
  EXPECT_TRUE(tray_->exists("tovira-tray"));
}

TEST_P(TrayContract, MenuShowsItsEntriesInOrder) {
  ASSERT_TRUE(tray_->create(recorder_.spec(portuguese_menu())));
  EXPECT_EQ(tray_->shown_labels(), (std::vector<std::string>{"Abrir Tovira", "Nova nota adesiva",
                                                             "Buscar", "|", "Sair do Tovira"}));
}

TEST_P(TrayContract, ChoosingAnItemReportsItsIdentifierOnly) {
  ASSERT_TRUE(tray_->create(recorder_.spec(portuguese_menu())));
  tray_->choose(0);
  tray_->choose(3);  // the separator
  tray_->choose(4);
  // Events may be queued for the main thread instead of delivered at once, so the queue is run
  // before the recorder is read.
  tray_->run_main_thread();
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"item tray-open", "item tray-quit"}));
}

TEST_P(TrayContract, PrimaryClickIsALeftRelease) {
  ASSERT_TRUE(tray_->create(recorder_.spec(portuguese_menu())));
  tray_->primary_click();
  tray_->run_main_thread();
  EXPECT_EQ(recorder_.seen, std::vector<std::string>{"icon left release"});
}

TEST_P(TrayContract, MenuReplacedFromAWorkerThread) {
  ASSERT_TRUE(tray_->create(recorder_.spec(portuguese_menu())));
  TrayMenu english{TrayMenuEntry::item("tray-open", "Open Tovira"), TrayMenuEntry::separator(),
                   TrayMenuEntry::item("tray-quit", "Quit Tovira")};
  // Starts as a failure, so a result that was never stored cannot pass for success.
  Status replaced = fail("not run");
  Status unknown;
  std::thread worker([&] {
    replaced = tray_->set_menu("tovira-tray", english);
    unknown = tray_->set_menu("other", english);
  });
  // The main thread only waits here, so set_menu has to hand the change over and return. The new
  // menu is looked at after run_main_thread has carried it out.
  worker.join();
  EXPECT_TRUE(replaced);
  EXPECT_FALSE(unknown);
  tray_->run_main_thread();
  EXPECT_EQ(tray_->shown_labels(), (std::vector<std::string>{"Open Tovira", "|", "Quit Tovira"}));
  // Index 2 is quit in the new menu but was search in the old one, so a choice still resolved
  // against the old menu would report "item tray-search".
  tray_->choose(2);
  tray_->run_main_thread();
  EXPECT_EQ(recorder_.seen, std::vector<std::string>{"item tray-quit"});
}

// The parameter becomes the last part of the test's name, as in
// Trays/TrayContract.MenuShowsItsEntriesInOrder/fake. GoogleTest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Trays, TrayContract, ::testing::Values("fake", "status_notifier"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovira::testing
