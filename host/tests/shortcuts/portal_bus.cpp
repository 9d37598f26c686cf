/*
 * Runs a private dbus-daemon in a temporary folder and, on request, the portal frontend with that
 * bus as its session bus. The constructor writes the configuration, spawns the daemon and connects
 * to it, and start_frontend needs that connection both to proceed and to poll for the frontend's
 * name. Failures throw no error of their own: they show as an empty address_ or a false result.
 * The destructor takes things down in reverse order of start.
 */
#include "portal_bus.hpp"

#include <glib/gstdio.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dbus_test_bus.hpp"

namespace tovira::testing {
namespace {

// How long the daemon and the frontend may take to start: generous, for a busy machine.
constexpr std::chrono::seconds kPatience{60};

// Waits after SIGTERM so that the process is gone on return, then nulls the caller's pointer
// through the reference.
void end(GSubprocess*& process) {
  if (!process) return;
  g_subprocess_send_signal(process, SIGTERM);
  g_subprocess_wait(process, nullptr, nullptr);
  g_clear_object(&process);
}

// A call that fails or takes over 2 s counts as not owned, so the polling caller just tries again.
bool name_owned(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  return owned;
}

}  // namespace

// An early return leaves address_ empty, which makes running() false, while folder_ is kept for
// the destructor to remove.
PortalBus::PortalBus() {
  gchar* made = g_dir_make_tmp("tovira-portal-XXXXXX", nullptr);
  if (!made) return;
  folder_ = made;
  g_free(made);
  std::filesystem::create_directory(portal_folder());
  std::string address = "unix:path=" + folder_ + "/bus";
  {
    // The inner scope closes the stream, so the configuration is written out before the daemon
    // reads it.
    std::ofstream config(folder_ + "/bus.conf");
    config << "<busconfig><type>session</type><listen>" << address
           << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n";
  }
  std::string config_arg = "--config-file=" + folder_ + "/bus.conf";
  daemon_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, nullptr, "dbus-daemon", "--nofork",
                             config_arg.c_str(), nullptr);
  if (!daemon_) return;
  auto give_up = std::chrono::steady_clock::now() + kPatience;
  // The daemon listens only some time after it is spawned, so connecting is retried every 10 ms.
  while (!bus_ && std::chrono::steady_clock::now() < give_up) {
    bus_ = connect_bus(address.c_str());
    if (!bus_) g_usleep(10000);
  }
  if (bus_) address_ = address;
}

bool PortalBus::start_frontend(const std::string& desktop) {
  if (!bus_) return false;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE);
  g_subprocess_launcher_setenv(launcher, "DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_DESKTOP_PORTAL_DIR", portal_folder().c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_CURRENT_DESKTOP", desktop.c_str(), TRUE);
  frontend_ = g_subprocess_launcher_spawn(launcher, nullptr, kFrontend, nullptr);
  g_object_unref(launcher);
  if (!frontend_) return false;
  auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < give_up) {
    if (name_owned(bus_, "org.freedesktop.portal.Desktop")) return true;
    g_usleep(10000);
  }
  return false;
}

PortalBus::~PortalBus() {
  end(frontend_);
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  end(daemon_);
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

}  // namespace tovira::testing
