/*
 * Checks how a library gets into and out of an LD_PRELOAD value, first on plain strings and then
 * against live WebKit processes. The string tests fix the rules for adding and removing an entry.
 * The WebKit tests rely on those rules: one reads the environment of the web processes a new page
 * started, the other inspects the environment a launched program would get. Both skip when the
 * build does not preload or the library is not loaded in this process.
 */
#include "platform/gtk/library_preload.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "webkit_fixture.hpp"

namespace tovira::platform::gtk {
namespace {

constexpr const char* kVoice = "/usr/lib/libvoice.so.1";

// Entries may be separated by spaces or colons, and existing separators stay as they are; the new
// entry is joined with a colon. The whole path has to match: libvoice.so.10 begins with the
// library's path, yet the library is still added.
TEST(LibraryPreload, AddsTheLibraryOnceAndKeepsWhatWasThere) {
  struct Case {
    const char* preload;
    const char* added;
  } cases[] = {
      {"", "/usr/lib/libvoice.so.1"},
      {"/opt/libmine.so", "/opt/libmine.so:/usr/lib/libvoice.so.1"},
      {"/opt/a.so /opt/b.so", "/opt/a.so /opt/b.so:/usr/lib/libvoice.so.1"},
      {"/usr/lib/libvoice.so.1", "/usr/lib/libvoice.so.1"},
      {"/opt/a.so /usr/lib/libvoice.so.1", "/opt/a.so /usr/lib/libvoice.so.1"},
      // Another file of that name is not this one.
      {"/other/libvoice.so.1", "/other/libvoice.so.1:/usr/lib/libvoice.so.1"},
      {"/usr/lib/libvoice.so.10", "/usr/lib/libvoice.so.10:/usr/lib/libvoice.so.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(preload_adding(c.preload, kVoice), c.added) << c.preload;
}

// What remains is joined with colons and empty entries vanish, so "::" leaves no gap. When no
// entry is left the result is nullopt, not an empty string.
TEST(LibraryPreload, RemovesEveryEntryOfTheLibraryAndNothingElse) {
  struct Case {
    const char* preload;
    std::optional<std::string> left;
  } cases[] = {
      {"/usr/lib/libvoice.so.1", std::nullopt},
      {"", std::nullopt},
      {"/opt/libmine.so:/usr/lib/libvoice.so.1", "/opt/libmine.so"},
      {"/usr/lib/libvoice.so.1 /opt/a.so:/usr/lib/libvoice.so.1::/opt/b.so", "/opt/a.so:/opt/b.so"},
      {"/usr/lib/libvoice.so.10", "/usr/lib/libvoice.so.10"},
  };
  for (const auto& c : cases) EXPECT_EQ(preload_removing(c.preload, kVoice), c.left) << c.preload;
}

TEST(LibraryPreload, FindsTheFilesOfLoadedLibrariesOnly) {
  auto libc = loaded_library_file("libc.so.6");
  ASSERT_FALSE(libc.empty());
  EXPECT_TRUE(libc.ends_with("/libc.so.6")) << libc;
  EXPECT_TRUE(std::filesystem::exists(libc)) << libc;
  // The name must match in full: "libc.so" is only the start of a loaded library's name and finds
  // nothing.
  EXPECT_EQ(loaded_library_file("libc.so"), "");
  EXPECT_EQ(loaded_library_file("libnot-loaded-here.so.1"), "");
}

// The WebKit processes started after this one was told to preload, children of this process.
std::set<pid_t> web_processes() {
  std::set<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    // The fields are pid, name in parentheses, state and parent. A process that ended during the
    // scan fails to read and is passed over.
    if (!(stat >> pid >> name >> state >> parent) || parent != getpid()) continue;
    // The kernel cuts process names to 15 characters, so the last "s" is missing.
    if (name == "(WebKitWebProces)") found.insert(std::stoi(pid));
  }
  return found;
}

std::optional<std::string> environment_of(pid_t pid, std::string_view name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  // Entries end in a NUL byte, not a newline. The "=" check keeps a longer variable name with the
  // same start from matching.
  for (std::string entry; std::getline(file, entry, '\0');)
    if (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  return std::nullopt;
}

using LibraryPreloadWebKitTest = testing::WebKitTest;

// The framework told WebKit before its first process: the page's web process preloads the
// library WebKit links, as this process loaded it.
TEST_F(LibraryPreloadWebKitTest, WebProcessesPreloadTheSlowToBindLibrary) {
  if (!kPreloadsForWebProcesses) GTEST_SKIP() << "not in a build with a sanitizer";
  auto voice = loaded_library_file(kSlowToBindLibrary);
  if (voice.empty()) GTEST_SKIP() << "this system's WebKit does not link " << kSlowToBindLibrary;
  // Taken before the window opens, so that web processes already running are not counted as this
  // page's.
  auto before = web_processes();
  serve("/index.html", "text/html", "<p>hello</p>");
  open_window("main", "/index.html");
  std::set<pid_t> started;
  for (pid_t pid : web_processes())
    if (!before.contains(pid)) started.insert(pid);
  ASSERT_FALSE(started.empty()) << "no web process of this page found";
  for (pid_t pid : started) {
    auto preload = environment_of(pid, "LD_PRELOAD");
    ASSERT_TRUE(preload) << "web process " << pid << " has no LD_PRELOAD";
    // Adding a library already listed changes nothing, so equality means the process has it.
    EXPECT_EQ(preload_adding(*preload, voice), *preload) << *preload;
  }
}

// A program the app opens gets LD_PRELOAD as the user had it.
TEST_F(LibraryPreloadWebKitTest, ProgramsTheAppOpensGetThePreloadTheUserHad) {
  if (!kPreloadsForWebProcesses) GTEST_SKIP() << "not in a build with a sanitizer";
  auto voice = loaded_library_file(kSlowToBindLibrary);
  if (voice.empty()) GTEST_SKIP() << "this system's WebKit does not link " << kSlowToBindLibrary;
  auto launch_preload = [] {
    GAppLaunchContext* context = g_app_launch_context_new();
    leave_preload_out(context);
    gchar** environment = g_app_launch_context_get_environment(context);
    const gchar* value = g_environ_getenv(environment, "LD_PRELOAD");
    std::optional<std::string> preload;
    // Copied because the value points into the array freed next.
    if (value) preload = value;
    g_strfreev(environment);
    g_object_unref(context);
    return preload;
  };
  const char* saved = g_getenv("LD_PRELOAD");
  // Copied because g_setenv may invalidate the pointer g_getenv returned.
  std::optional<std::string> restore;
  if (saved) restore = saved;
  ASSERT_TRUE(restore) << "the framework set no LD_PRELOAD";

  g_setenv("LD_PRELOAD", voice.c_str(), TRUE);
  EXPECT_EQ(launch_preload(), std::nullopt);
  g_setenv("LD_PRELOAD", ("/opt/libmine.so " + voice).c_str(), TRUE);
  EXPECT_EQ(launch_preload(), "/opt/libmine.so");
  g_setenv("LD_PRELOAD", "/opt/libmine.so", TRUE);
  EXPECT_EQ(launch_preload(), "/opt/libmine.so");
  // The environment belongs to the whole process, so later tests would otherwise inherit the last
  // value set here.
  g_setenv("LD_PRELOAD", restore->c_str(), TRUE);
}

}  // namespace
}  // namespace tovira::platform::gtk
