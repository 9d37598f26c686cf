#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <filesystem>

#include "desktop/autostart.hpp"
#include "platform/accelerator.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/desktop_entry.hpp"
#include "platform/gtk/gtk_window_state.hpp"
#include "platform/gtk/json_settings_store.hpp"
#include "platform/gtk/launch_message.hpp"
#include "platform/gtk/main_thread.hpp"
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
  EXPECT_TRUE(
      parse_bridge_message(R"({"name":"x","args":{"s":")" + std::string(100, '[') + "\"}}"));
}

TEST(Accelerator, ParsesShortcutTexts) {
  struct Case {
    const char* text;
    Accelerator parsed;
  } cases[] = {
      {"CommandOrControl+Shift+Space", {.control = true, .shift = true, .key = "space"}},
      {"CmdOrCtrl+Alt+K", {.control = true, .alt = true, .key = "k"}},
      {"ctrl+shift+k", {.control = true, .shift = true, .key = "k"}},
      {"Super+F12", {.super = true, .key = "F12"}},
      {"Alt+PageDown", {.alt = true, .key = "Page_Down"}},
      {"Control++", {.control = true, .key = "plus"}},
      {"F5", {.key = "F5"}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.parsed) << c.text;
  }
  for (const char* bad : {"", "+", "Ctrl+", "Shift", "Ctrl+Shift+Foo", "Hyper+K", "Ctrl+Shift",
                          "Ctrl+NoSuchKey", "F25", "Ctrl++K"}) {
    EXPECT_FALSE(parse_accelerator(bad)) << bad;
  }
}

TEST(Accelerator, GivesTheDesktopPortalsTriggerText) {
  struct Case {
    const char* text;
    const char* trigger;
  } cases[] = {
      {"CommandOrControl+Shift+Space", "CTRL+SHIFT+space"},
      {"Shift+Ctrl+K", "CTRL+SHIFT+k"},
      {"Super+Alt+PageDown", "ALT+LOGO+Page_Down"},
      {"Control++", "CTRL+plus"},
      {"F5", "F5"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(shortcut_trigger(*parsed), c.trigger) << c.text;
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

// The main thread's queue for one test. Closed at the test's end, so that a launch heard late
// never reaches a handler of a test that is over.
class TestMainQueue {
 public:
  TestMainQueue() = default;
  TestMainQueue(const TestMainQueue&) = delete;
  TestMainQueue& operator=(const TestMainQueue&) = delete;
  ~TestMainQueue() { queue_->close(); }
  operator std::shared_ptr<MainQueue>() const { return queue_; }
  void close() { queue_->close(); }

 private:
  std::shared_ptr<MainQueue> queue_ = MainQueue::create();
};

TEST(SingleInstance, SecondLaunchHandsOverAndTheFirstHearsIt) {
  TestMainQueue main;
  UnixSingleInstance first(main);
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
    UnixSingleInstance second(main);
    second_result = second.acquire(app, {"prog", "--x"}, "/tmp", [](auto, auto) {});
  });
  second.join();  // answered without this thread's main loop
  spin_until([&] { return !heard.empty(); });
  ASSERT_TRUE(second_result && *second_result);
  EXPECT_EQ(**second_result, false);
  EXPECT_EQ(heard, (std::vector<std::string>{"prog", "--x"}));
  EXPECT_EQ(heard_cwd, "/tmp");
}

// Binds `name` (abstract when it starts with '@', else a path) in a child process running as
// `uid`, never accepting. With a full queue: a holder that answers nothing. Given `exit_after`:
// an instance on its way out, with room in its queue, that ends after that long and so resets
// what waited there.
class SilentHolder {
 public:
  SilentHolder(const std::string& name, uid_t uid,
               std::optional<std::chrono::milliseconds> exit_after = std::nullopt) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (uid != getuid() && setuid(uid) != 0) _exit(1);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, name.data(), name.size());
      if (name[0] == '@') addr.sun_path[0] = '\0';
      auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                           (name[0] == '@' ? 0 : 1));
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
          listen(fd, exit_after ? 16 : 0) != 0)
        _exit(1);
      int filler = socket(AF_UNIX, SOCK_STREAM, 0);  // takes the one place in the queue
      if (!exit_after && connect(filler, reinterpret_cast<sockaddr*>(&addr), length) != 0) _exit(1);
      (void)!write(ready[1], "k", 1);
      if (exit_after)
        std::this_thread::sleep_for(*exit_after);
      else
        pause();
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    bound_ = read(ready[0], &ok, 1) == 1;
    close(ready[0]);
  }
  ~SilentHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool bound() const { return bound_; }

 private:
  pid_t pid_ = -1;
  bool bound_ = false;
};

// acquire() in a thread; a launch that hangs ends the test program instead of the suite.
Result<bool> acquire_within(UnixSingleInstance& instance, const std::string& app,
                            std::vector<std::string> args = {"prog"}) {
  auto done = std::make_shared<std::promise<Result<bool>>>();
  auto result = done->get_future();
  std::thread([&instance, app, args, done] {
    done->set_value(instance.acquire(app, args, "/", [](auto, auto) {}));
  }).detach();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the launch hangs";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return result.get();
}

constexpr uid_t kNobody = 65534;

class SingleInstanceHolders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0); }
  std::string app_ = "test.tovira.holders." + std::to_string(getpid());
  std::string abstract_ = "@" + instance_socket_name(getuid(), app_);
  TempDir dir_;  // stands for $XDG_RUNTIME_DIR
  TestMainQueue main_;
};

// Anyone may bind an abstract name first. With a runtime folder the name is out of their
// reach; without one the launch runs on its own rather than wait on them.
TEST_F(SingleInstanceHolders, AnotherUsersSilentHolderNeverBlocksStartUp) {
  if (getuid() != 0) GTEST_SKIP() << "making another user's holder needs root";
  SilentHolder foreign(abstract_, kNobody);
  ASSERT_TRUE(foreign.bound());

  UnixSingleInstance first(main_, dir_.path());
  std::vector<std::string> heard;
  ASSERT_EQ(first.acquire(app_, {"first"}, "/",
                          [&](std::vector<std::string> args, std::string) { heard = args; }),
            true);
  std::optional<Result<bool>> second;
  std::thread later([&] {
    UnixSingleInstance instance(main_, dir_.path());
    second = instance.acquire(app_, {"prog", "--x"}, "/tmp", [](auto, auto) {});
  });
  later.join();
  spin_until([&] { return !heard.empty(); });
  EXPECT_EQ(**second, false) << "the second launch reached the first through the folder";
  EXPECT_EQ(heard, (std::vector<std::string>{"prog", "--x"}));

  UnixSingleInstance without_folder(main_, "");
  EXPECT_EQ(acquire_within(without_folder, app_), true) << "runs on its own";
}

TEST_F(SingleInstanceHolders, AStaleOrSilentHolderInTheRuntimeFolderIsTakenOver) {
  auto path = UnixSingleInstance::socket_path(dir_.path(), app_);
  ASSERT_FALSE(path.empty());
  {
    SilentHolder stale(path, getuid());  // dies with its file left behind
    ASSERT_TRUE(stale.bound());
  }
  UnixSingleInstance after_stale(main_, dir_.path());
  EXPECT_EQ(acquire_within(after_stale, app_), true);
}

// The launch was never read: it is not handed over, and this launch becomes the instance
// rather than exit with nothing running.
TEST_F(SingleInstanceHolders, AnInstanceThatEndsWithoutReadingTheLaunchDoesNotSwallowIt) {
  auto path = UnixSingleInstance::socket_path(dir_.path(), app_);
  SilentHolder exiting(path, getuid(), std::chrono::milliseconds(300));
  ASSERT_TRUE(exiting.bound());
  UnixSingleInstance next(main_, dir_.path());
  EXPECT_EQ(acquire_within(next, app_), true);
}

// A holder that never takes the connection (its queue is full), or that lets it wait in its
// queue and never reads it (a stopped process), loses the name after the hand-over time-out.
TEST_F(SingleInstanceHolders, AHungInstanceGivesUpTheName) {
  auto path = UnixSingleInstance::socket_path(dir_.path(), app_);
  using Wait = std::optional<std::chrono::milliseconds>;
  for (Wait exit_after : {Wait(), Wait(std::chrono::hours(1))}) {
    SCOPED_TRACE(exit_after ? "stopped" : "queue full");
    SilentHolder hung(path, getuid(), exit_after);
    ASSERT_TRUE(hung.bound());
    UnixSingleInstance next(main_, dir_.path());
    EXPECT_EQ(acquire_within(next, app_), true);
    // The new primary is the one later launches find.
    UnixSingleInstance later(main_, dir_.path());
    EXPECT_EQ(acquire_within(later, app_), false);
  }
}

// Once its main loop has ended the instance no longer acts on a launch. It refuses it, so the
// launch runs on its own instead of ending with nothing running.
TEST_F(SingleInstanceHolders, AnEndingInstanceRefusesTheLaunch) {
  UnixSingleInstance first(main_, dir_.path());
  ASSERT_EQ(first.acquire(app_, {"first"}, "/", [](auto, auto) {}), true);
  main_.close();
  UnixSingleInstance next(main_, dir_.path());
  EXPECT_EQ(acquire_within(next, app_), true);
}

// Going away, the instance refuses the launch it was still reading rather than close it as if
// it had been handed over.
TEST_F(SingleInstanceHolders, AnInstanceThatGoesAwayRefusesTheLaunchItWasReading) {
  auto first = std::make_unique<UnixSingleInstance>(main_, dir_.path());
  ASSERT_EQ(first->acquire(app_, {"first"}, "/", [](auto, auto) {}), true);
  auto path = UnixSingleInstance::socket_path(dir_.path(), app_);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  support::UniqueFd launch(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(connect(launch.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(launch.get(), "{\"args\":", 8), 8);  // and no more
  int unread = -1;
  spin_until([&] { return ioctl(launch.get(), SIOCOUTQ, &unread) == 0 && unread == 0; });
  ASSERT_EQ(unread, 0) << "the instance never read the start of the launch";
  first.reset();
  char reply = 0;
  EXPECT_EQ(read(launch.get(), &reply, 1), 1) << "closed as if handed over";
  EXPECT_EQ(reply, kLaunchRefused);
}

// The running instance answers a later launch even while its main loop is busy (the start-up
// set-up, a portal dialog): the name stays its own, and the launch reaches it once the loop
// turns again, on the main thread.
TEST_F(SingleInstanceHolders, ABusyInstanceKeepsItsName) {
  UnixSingleInstance first(main_, dir_.path());
  std::vector<std::vector<std::string>> heard;
  std::thread::id heard_on;
  ASSERT_EQ(first.acquire(app_, {"first"}, "/",
                          [&](std::vector<std::string> args, std::string) {
                            heard.push_back(std::move(args));
                            heard_on = std::this_thread::get_id();
                          }),
            true);
  // The default main context does not turn until the later launch has finished.
  UnixSingleInstance second(main_, dir_.path());
  auto second_result = acquire_within(second, app_, {"prog", "--busy"});
  ASSERT_TRUE(second_result) << second_result.error();
  EXPECT_FALSE(*second_result) << "the later launch took the name of a live instance";
  EXPECT_TRUE(heard.empty()) << "the hand-over ran without the main loop";
  spin_until([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{"prog", "--busy"}}));
  EXPECT_EQ(heard_on, std::this_thread::get_id());
}

TEST(SingleInstance, UsesTheRuntimeFolderOnlyWhenItIsClosedToOthers) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(UnixSingleInstance::socket_path(dir.path(), "a.b"),
            dir.path() + "/" + instance_socket_name(getuid(), "a.b"));
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(UnixSingleInstance::socket_path(dir.path(), "a.b"), "");
  EXPECT_EQ(UnixSingleInstance::socket_path("", "a.b"), "");
  EXPECT_EQ(UnixSingleInstance::socket_path(dir.path() + "/missing", "a.b"), "");
  auto deep = dir.path() + "/" + std::string(100, 'x');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  EXPECT_EQ(UnixSingleInstance::socket_path(deep, "a.b"), "") << "longer than a socket address";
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

// The Exec line as a desktop reads it: key-file escapes, then field codes, then quoting.
std::vector<std::string> exec_argv(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  EXPECT_TRUE(
      g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(file);
  std::string line = exec ? exec : "";
  g_free(exec);
  for (auto at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1))
    line.erase(at, 1);
  gchar** argv = nullptr;
  std::vector<std::string> args;
  if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr))
    for (gchar** a = argv; *a; ++a) args.emplace_back(*a);
  g_strfreev(argv);
  return args;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Autostart, EntryNamedAfterTheAppStartsTheProgramWithItsArguments) {
  TempDir dir;
  const std::string program = "/opt/To vira/$HOME \"x\" `id` 100%/tovira-desktop";
  const std::string folder = dir.path() + "/autostart";
  XdgAutostart autostart(folder, "com.brivon.tovira", program);
  autostart.configure("Tovira", {"--autostart"});
  EXPECT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable());
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(folder))
    files.push_back(f.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"com.brivon.tovira.desktop"})
      << "one entry, no leftovers";
  std::string text = read_all(folder + "/com.brivon.tovira.desktop");
  EXPECT_EQ(exec_argv(text), (std::vector<std::string>{program, "--autostart"})) << text;
  EXPECT_NE(text.find("\nName=Tovira\n"), std::string::npos) << text;
  ASSERT_TRUE(autostart.disable());
  ASSERT_TRUE(autostart.disable());
  EXPECT_EQ(autostart.is_enabled(), false);

  // Switched off in the desktop's start-up settings: off, and enabling writes our entry anew.
  std::ofstream(folder + "/com.brivon.tovira.desktop")
      << "[Desktop Entry]\nExec=tovira-desktop\nX-GNOME-Autostart-enabled=false\n";
  EXPECT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);

  EXPECT_FALSE(autostart_entry_enabled("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_FALSE(
      autostart_entry_enabled("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_FALSE(autostart_entry_enabled("not a desktop entry"));
  EXPECT_TRUE(autostart_entry_enabled("[Desktop Entry]\nExec=x\n"));
  EXPECT_TRUE(autostart_entry_enabled("[Desktop Entry]\nExec=x\nHidden=false\n"));
  EXPECT_EQ(quote_exec_argument("a\"$`\\%b"), "\"a\\\"\\$\\`\\\\%%b\"");
}

void write_text(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Our entry counts as on only while its command starts this program file. After the AppImage
// was moved, or replaced by a newer file, the old entry is not this program's start at login:
// it reads as off and enabling writes it anew; the start-up renewal rewrites it at once while
// leaving alone what the user chose (an entry switched off, a wrapper around this program).
TEST(Autostart, AnEntryForAnotherProgramFileIsRenewed) {
  TempDir dir;
  const std::string folder = dir.path() + "/autostart";
  const std::string entry = folder + "/com.brivon.tovira.desktop";
  const std::string program = dir.path() + "/Apps $x/Tovira 100%.AppImage";
  const std::string kept_old = dir.path() + "/Tovira-1.2.AppImage";
  const std::string link = dir.path() + "/tovira";
  write_text(program, "new build");
  write_text(kept_old, "old build");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::permissions(kept_old, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(program, link);
  auto ours_for = [](const std::string& file) {
    return autostart_entry("Tovira", file, {"--autostart"});
  };
  auto with_exec = [](const std::string& exec) {  // with the key file's escapes, as written
    std::string text = "[Desktop Entry]\nType=Application\nExec=";
    for (char c : exec) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text + "\n";
  };

  struct Case {
    const char* name;
    std::string text;
    bool ours;     // is_enabled
    bool renewed;  // rewritten for this program by the renewal
  };
  const std::vector<Case> cases{
      {"this program", ours_for(program), true, false},
      {"moved away", ours_for(dir.path() + "/Downloads/Tovira.AppImage"), false, true},
      {"older copy kept", ours_for(kept_old), false, true},
      {"link to this program", ours_for(link), true, false},
      {"wrapped by the user",
       with_exec("env GDK_BACKEND=x11 " + quote_exec_argument(program) + " --autostart"), true,
       false},
      {"no command", "[Desktop Entry]\nType=Application\nName=Tovira\n", false, true},
      {"unreadable command", "[Desktop Entry]\nExec=\"/old/Tovira.AppImage\n", false, true},
      {"old and hidden", "[Desktop Entry]\nExec=/old/Tovira.AppImage\nHidden=true\n", false, false},
      {"old and switched off",
       "[Desktop Entry]\nExec=/old/Tovira.AppImage\nX-GNOME-Autostart-enabled=false\n", false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(entry, c.text);
    XdgAutostart autostart(folder, "com.brivon.tovira", program);
    autostart.configure("Tovira", {"--autostart"});
    EXPECT_EQ(autostart.is_enabled().value_or(!c.ours), c.ours);
    ASSERT_TRUE(autostart.renew_if_stale());
    std::string after = read_all(entry);
    if (c.renewed) {
      EXPECT_EQ(exec_argv(after), (std::vector<std::string>{program, "--autostart"})) << after;
      EXPECT_EQ(autostart.is_enabled().value_or(false), true);
    } else {
      EXPECT_EQ(after, c.text);
    }
  }

  // No entry: the renewal creates none.
  std::filesystem::remove(entry);
  XdgAutostart autostart(folder, "com.brivon.tovira", program);
  autostart.configure("Tovira", {"--autostart"});
  ASSERT_TRUE(autostart.renew_if_stale());
  EXPECT_FALSE(std::filesystem::exists(entry));

  // Turning it on over an old entry writes it for this program.
  write_text(entry, ours_for(dir.path() + "/Downloads/Tovira.AppImage"));
  EXPECT_EQ(desktop::set_desktop_autostart({autostart, nullptr}, true), true);
  EXPECT_EQ(exec_argv(read_all(entry)), (std::vector<std::string>{program, "--autostart"}));

  // Without a known program file nothing can be told apart: any entry that asks to start counts,
  // and nothing is rewritten.
  write_text(entry, ours_for(kept_old));
  XdgAutostart unknown(folder, "com.brivon.tovira", "tovira-desktop");
  unknown.configure("Tovira", {"--autostart"});
  EXPECT_EQ(unknown.is_enabled().value_or(false), true);
  ASSERT_TRUE(unknown.renew_if_stale());
  EXPECT_EQ(read_all(entry), ours_for(kept_old));
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
