// A StatusNotifierWatcher for the host end-to-end tests: prints "registered <item>" for each
// item that registers, and runs until SIGTERM or SIGINT.
#include <glib-unix.h>

#include <cstdio>

#include "sni_test_watcher.hpp"

int main() {
  tovira::testing::SniTestWatcher watcher(
      {.host_registered = true, .on_registered = [](const std::string& item) {
         std::printf("registered %s\n", item.c_str());
         std::fflush(stdout);
       }});
  if (!watcher.running()) {
    std::fprintf(stderr, "cannot own org.kde.StatusNotifierWatcher on the session bus\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto quit = [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
