// Tray icon creation at start: each run is a fresh process that creates the icon once, as the
// desktop set-up does, against a StatusNotifierWatcher (on the session bus) or an XEmbed tray
// (trayer). Prints figures, never judges.
//
//   tray_bench sni RUNS      (needs a session bus: run under dbus-run-session)
//   tray_bench xembed RUNS   (needs a display; starts trayer itself)
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/builtin_config_data.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"
#include "platform/gtk/x11_support.hpp"
#include "tray/sni_test_watcher.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Drives the default main context by hand, because no main loop runs here. The iteration never
// blocks, so the 20 second limit is checked even when no event arrives. It sleeps half a
// millisecond only when nothing was ready, which spares the processor but can make a measured wait
// that much longer.
bool spin_until(const std::function<bool()>& done) {
  auto give_up = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() > give_up) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
  }
  return true;
}

tovira::platform::TraySpec tray_spec() {
  using tovira::platform::TrayMenuEntry;
  tovira::platform::TraySpec spec;
  spec.id = "tovira-tray";
  spec.tooltip = "Tovira";
  // Copies the icon by pointer range, so a size of 0 gives an empty icon.
  spec.icon_png.assign(tovira::app::kDefaultWindowIcon,
                       tovira::app::kDefaultWindowIcon + tovira::app::kDefaultWindowIconSize);
  spec.menu = {TrayMenuEntry::item("tray-open", "Abrir Tovira"),
               TrayMenuEntry::item("tray-new-note", "Nova nota adesiva"),
               TrayMenuEntry::item("tray-search", "Buscar"), TrayMenuEntry::separator(),
               TrayMenuEntry::item("tray-quit", "Sair do Tovira")};
  spec.on_menu_item = [](std::string_view) {};
  spec.on_icon_event = [](const tovira::platform::TrayIconEvent&) {};
  return spec;
}

// One fresh process: prints "<create ms> <shown ms>" (shown: embedded by the tray, or -1).
int child(bool xembed) {
  if (!gtk_init_check(nullptr, nullptr)) return 2;
  // As in the program, the main window exists (hidden) before the tray is created.
  GtkWidget* main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(main_window);
  tovira::platform::gtk::GtkTray tray;
  // The spec is built before the clock starts, so copying the icon does not count as creation
  // time.
  auto spec = tray_spec();
  auto start = Clock::now();
  auto created = tray.create(std::move(spec));
  double create_ms = ms_since(start);
  if (!created) {
    std::fprintf(stderr, "tray_bench: %s\n", created.error().c_str());
    return 1;
  }
  double shown_ms = -1;
  // Counts from the same start as create_ms, so this figure includes the creation. An area with a
  // negative x or no width does not count as embedded yet. After a timeout shown_ms stays -1, and
  // the child still ends with 0 so that its creation time is kept.
  if (xembed && spin_until([&] {
        auto area = tray.embedded_area();
        return area && area->x >= 0 && area->width > 0;
      }))
    shown_ms = ms_since(start);
  std::printf("%.3f %.3f\n", create_ms, shown_ms);
  return 0;
}

double median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  return xs.empty() ? -1 : xs[xs.size() / 2];
}

int parent(const char* self, bool xembed, int runs) {
  // Declared outside the branch so that the watcher lives through all the runs.
  std::unique_ptr<tovira::testing::SniTestWatcher> watcher;
  GPid trayer = 0;
  if (xembed) {
    if (!gtk_init_check(nullptr, nullptr)) return 2;
    const char* argv[] = {"trayer", "--edge", "top", "--align", "left", nullptr};
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                       nullptr, &trayer, nullptr))
      return 2;
    // The spawn returns before trayer is ready. Without this wait the first child's embedding time
    // would include trayer's own start.
    if (!spin_until([] {
          return tovira::platform::gtk::x11_tray_manager_present(gdk_screen_get_default());
        }))
      return 2;
  } else {
    watcher = std::make_unique<tovira::testing::SniTestWatcher>();
    if (!watcher->running()) {
      std::fprintf(stderr, "tray_bench: no session bus for the watcher\n");
      return 2;
    }
  }
  std::vector<double> created, shown;
  for (int i = 0; i < runs; ++i) {
    const char* argv[] = {self, "--child", xembed ? "xembed" : "sni", nullptr};
    gchar* out = nullptr;
    gint status = 0;
    // Waits for the child to end and captures its standard output. PATH is not searched, so self
    // must be a path that can be run from here. A child that ends with a non-zero status is
    // reported and left out of the medians.
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                      &out, nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
      g_free(out);
      std::fprintf(stderr, "tray_bench: run %d failed\n", i);
      continue;
    }
    double c = 0, s = 0;
    // A child that prints "1.250 -1.000" adds 1.25 to created and nothing to shown.
    if (std::sscanf(out, "%lf %lf", &c, &s) == 2) {
      created.push_back(c);
      if (s >= 0) shown.push_back(s);
    }
    g_free(out);
  }
  // trayer stays 0 in the sni case, and kill with 0 would signal this program's whole process
  // group.
  if (trayer) kill(trayer, SIGTERM);
  const char* kind = xembed ? "XEmbed (trayer)        " : "StatusNotifierItem     ";
  std::printf("tray: %s created in %.2f ms (median of %zu)", kind, median(created), created.size());
  if (xembed) std::printf(", embedded after %.1f ms", median(shown));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child")
    return child(std::string(argv[2]) == "xembed");
  if (argc < 2) {
    std::fprintf(stderr, "usage: tray_bench sni|xembed [runs]\n");
    return 2;
  }
  // Without a count there are 15 runs. Zero, a negative number or text that is no number becomes
  // 1.
  int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 15;
  return parent(argv[0], std::string(argv[1]) == "xembed", runs);
}
