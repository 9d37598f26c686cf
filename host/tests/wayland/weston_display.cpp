/*
 * Starts a headless weston in a private runtime folder, waits until its socket appears and can
 * point this process's environment at it. A failure at any step of the start leaves running()
 * false, which callers have to check before make_default(). The destructor ends weston and then
 * deletes the folder.
 */
#include "weston_display.hpp"

#include <glib/gstdio.h>

#include <chrono>
#include <csignal>
#include <filesystem>

namespace tovira::testing {

WestonDisplay::WestonDisplay() {
  gchar* made = g_dir_make_tmp("tovira-wayland-XXXXXX", nullptr);  // mode 0700, as weston wants
  if (!made) return;
  runtime_dir_ = made;
  g_free(made);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", runtime_dir_.c_str(), TRUE);
  // Weston must not see the display of the surrounding desktop session.
  g_subprocess_launcher_unsetenv(launcher, "DISPLAY");
  g_subprocess_launcher_unsetenv(launcher, "WAYLAND_DISPLAY");
  std::string socket_arg = "--socket=" + socket_;
  weston_ = g_subprocess_launcher_spawn(launcher, nullptr, "weston", "--no-config",
                                        "--backend=headless-backend.so", socket_arg.c_str(),
                                        "--idle-time=0", nullptr);
  g_object_unref(launcher);
  if (!weston_) return;
  std::string socket_path = runtime_dir_ + "/" + socket_;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits at most ten seconds for both the socket and its lock file.
  while (!running_ && std::chrono::steady_clock::now() < give_up) {
    running_ =
        std::filesystem::exists(socket_path) && std::filesystem::exists(socket_path + ".lock");
    if (!running_) g_usleep(10000);
  }
}

void WestonDisplay::make_default() const {
  g_setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), TRUE);
  g_setenv("WAYLAND_DISPLAY", socket_.c_str(), TRUE);
  g_setenv("GDK_BACKEND", "wayland", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);  // no accessibility bus to start for a test
  // Without DISPLAY, nothing in this process can fall back to an X11 server.
  g_unsetenv("DISPLAY");
}

WestonDisplay::~WestonDisplay() {
  if (weston_) {
    g_subprocess_send_signal(weston_, SIGTERM);
    // Waits for the exit so that weston no longer uses the folder when it is removed.
    g_subprocess_wait(weston_, nullptr, nullptr);
    g_object_unref(weston_);
  }
  if (!runtime_dir_.empty()) std::filesystem::remove_all(runtime_dir_);
}

}  // namespace tovira::testing
