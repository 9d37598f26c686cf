// Tovira Desktop: picks the Linux backend and runs the application.

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "assets/embedded_table.hpp"
#include "build_config.hpp"
#include "platform/gtk/gtk_backend.hpp"
#ifdef TOVIRA_INVOKE_PAGE_BENCH
#include "invoke_page_bench.hpp"
#endif

int main(int argc, char** argv) {
  // The host idles most of its life and its threads allocate little: two shared malloc arenas
  // instead of one per thread keep about 1.5 MB less resident, at no measurable cost.
  mallopt(M_ARENA_MAX, 2);
  // Large blocks (the web client's files, decoded per request) come from and go back to the
  // system: left to itself malloc raises this threshold after the first free and keeps them.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  tovira::app::LaunchInfo launch;
  launch.args.assign(argv, argv + argc);
  std::error_code ec;
  launch.cwd = std::filesystem::current_path(ec).string();
  launch.assets = tovira::assets::embedded_assets();
  // WebKitWebDriver may drive the windows only when a test run asks for it explicitly.
  const char* automation = std::getenv("TOVIRA_AUTOMATION");
  launch.automation = automation && std::string(automation) == "1";
#ifdef TOVIRA_INVOKE_PAGE_BENCH
  tovira::bench::start_invoke_page_bench();
#endif
  if (tovira::build::kDevMode) launch.dev_server_url = tovira::build::kDevServerUrl;
  return tovira::app::run_application(&tovira::platform::gtk::make_gtk_backend, std::move(launch));
}
