#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/desktop_entry.hpp"
#include "platform/gtk/gtk_window_state.hpp"
#include "platform/gtk/json_settings_store.hpp"
#include "platform/gtk/launch_message.hpp"
#include "platform/gtk/unix_single_instance.hpp"
#include "platform/gtk/xdg_autostart.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

TEST(BridgeMessage, AcceptsCallsAndRefusesEverythingElse) {
  auto ok = parse_bridge_message(R"({"id":"x","name":"echo","args":{"a":1}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->name, "echo");
  EXPECT_EQ(ok->args, Json({{"a", 1}}));
  EXPECT_EQ(parse_bridge_message(R"({"name":"echo","args":null})")->args, Json::object());

  const std::string deep = std::string(65, '[') + std::string(65, ']');
  for (const std::string& bad : std::vector<std::string>{
           "", "nope", "[]", "\"s\"", R"({"args":{}})", R"({"name":7})", R"({"name":""})",
           R"({"name":"x","args":[1]})", R"({"name":"x","args":"a"})", R"({"name":"x"}garbage)",
           R"({"name":"x","args":{"d":)" + deep + "}}",
           R"({"name":"x","args":{"d":)" + std::string(100000, '[') + "}}",
           R"({"name":"x","name":"y"})", R"({"name":"x","args":{"a":1,"a":2}})",
           R"({"name":")" + std::string(300, 'n') + "\"}",
           R"({"name":"x","args":{"b":")" + std::string(kMaxMessageBytes, 'b') + "\"}}"}) {
    auto refused = parse_bridge_message(bad);
    ASSERT_FALSE(refused) << bad.substr(0, 60);
    EXPECT_TRUE(refused.error().starts_with("invalid message")) << refused.error();
  }
  // Brackets inside strings do not count towards the depth.
  EXPECT_TRUE(parse_bridge_message(R"({"name":"x","args":{"s":")" + std::string(100, '[') + "\"}}"));
}

TEST(Accelerator, ParsesShortcutTexts) {
  struct Case {
    const char* text;
    const char* gtk;
  } cases[] = {
      {"CommandOrControl+Shift+Space", "<Control><Shift>space"},
      {"CmdOrCtrl+Alt+K", "<Control><Alt>k"},
      {"ctrl+shift+k", "<Control><Shift>k"},
      {"Super+F12", "<Super>F12"},
      {"Alt+PageDown", "<Alt>Page_Down"},
      {"Control++", "<Control>plus"},
      {"F5", "F5"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(to_gtk_accelerator(*parsed), c.gtk) << c.text;
  }
  for (const char* bad :
       {"", "+", "Ctrl+", "Hyper+K", "Ctrl+Shift", "Ctrl+NoSuchKey", "F25", "Ctrl++K"}) {
    EXPECT_FALSE(parse_accelerator(bad)) << bad;
  }
}

TEST(LaunchMessage, RoundTripsAndRefusesOtherShapes) {
  LaunchMessage sent{{"/usr/bin/tovira", "--autostart", "ção"}, "/home/u"};
  auto back = decode_launch_message(encode_launch_message(sent));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, sent.args);
  EXPECT_EQ(back->cwd, sent.cwd);
  for (const char* bad : {"", "{}", R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":3})", "[]"}) {
    EXPECT_FALSE(decode_launch_message(bad)) << bad;
  }
  EXPECT_EQ(instance_socket_name(1000, "com.x.tovira"), "tovira-instance-1000-com.x.tovira");
}

TEST(SingleInstance, SecondLaunchHandsOverAndTheFirstHearsIt) {
  UnixSingleInstance first;
  std::string app = "test.tovira." + std::to_string(getpid());
  std::vector<std::string> heard;
  std::string heard_cwd;
  ASSERT_EQ(first.acquire(app, {"first"}, "/",
                          [&](std::vector<std::string> args, std::string cwd) {
                            heard = std::move(args);
                            heard_cwd = std::move(cwd);
                          }),
            true);

  std::optional<Result<bool>> second_result;
  std::thread second([&] {
    UnixSingleInstance second;
    second_result = second.acquire(app, {"prog", "--x"}, "/tmp", [](auto, auto) {});
  });
  spin_until([&] { return second_result.has_value(); });
  second.join();
  ASSERT_TRUE(second_result && *second_result);
  EXPECT_EQ(**second_result, false);
  EXPECT_EQ(heard, (std::vector<std::string>{"prog", "--x"}));
  EXPECT_EQ(heard_cwd, "/tmp");
}

TEST(WindowState, KeepsTrackedWindowsAcrossRuns) {
  TempDir dir;
  {
    GtkWindowState state(dir.path());
    state.configure({"main", "desktop-search"}, ".window-state.json");
    ASSERT_TRUE(state.initialize());
    state.remember("main", {1, 2, 300, 400});
    state.remember("sticky-a", {10, 20, 360, 420});
    state.remember("sticky-b", {0, 0, 0, 0});  // never shown
    state.application_exiting();
  }
  GtkWindowState again(dir.path());
  again.configure({"main", "desktop-search"}, ".window-state.json");
  ASSERT_TRUE(again.initialize());
  EXPECT_EQ(again.restore("sticky-a"), (WindowGeometry{10, 20, 360, 420}));
  EXPECT_EQ(again.restore("main"), std::nullopt);
  EXPECT_EQ(again.restore("sticky-b"), std::nullopt);
  EXPECT_EQ(
      parse_window_state(R"({"a":{"x":1,"y":2,"width":-3,"height":4},"b":7,"c":{"x":"1"}})").size(),
      0u);
  EXPECT_EQ(parse_window_state("not json").size(), 0u);
}

TEST(SettingsStore, KeepsNamedFilesAndSavesThemWhole) {
  TempDir dir;
  JsonSettingsStore store(dir.path() + "/app");
  EXPECT_EQ(store.get("desktop-settings.json", "locale"), std::nullopt) << "missing reads as empty";
  ASSERT_TRUE(store.set("desktop-settings.json", "locale", "en"));
  ASSERT_TRUE(store.set("desktop-settings.json", "stickyNotes", Json::array()));
  ASSERT_TRUE(store.save("desktop-settings.json"));

  JsonSettingsStore reread(dir.path() + "/app");
  EXPECT_EQ(reread.get("desktop-settings.json", "locale"), Json("en"));
  EXPECT_EQ(reread.get("desktop-settings.json", "stickyNotes"), Json::array());
  EXPECT_FALSE(reread.open("../escape.json"));

  std::ofstream(dir.path() + "/app/broken.json") << "{not json";
  EXPECT_TRUE(reread.open("broken.json")) << "an unreadable file reads as empty";
  EXPECT_EQ(reread.get("broken.json", "locale"), std::nullopt);
}

TEST(Autostart, EntryStartsTheProgramWithItsArguments) {
  TempDir dir;
  XdgAutostart autostart(dir.path() + "/autostart", "/opt/To vira/tovira-desktop");
  autostart.configure("Tovira", {"--autostart"});
  EXPECT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable());
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  std::ifstream in(dir.path() + "/autostart/Tovira.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Exec=\"/opt/To vira/tovira-desktop\" \"--autostart\""), std::string::npos)
      << text;
  ASSERT_TRUE(autostart.disable());
  ASSERT_TRUE(autostart.disable());
  EXPECT_EQ(autostart.is_enabled(), false);

  EXPECT_FALSE(autostart_entry_enabled("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_FALSE(
      autostart_entry_enabled("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_TRUE(autostart_entry_enabled("[Desktop Entry]\nExec=x\n"));
  EXPECT_EQ(quote_exec_argument("a\"$`\\%b"), "\"a\\\"\\$\\`\\\\%%b\"");
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
