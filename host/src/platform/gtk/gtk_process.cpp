/*
 * Turns exit and restart requests into an exit on the main loop, after arranging the successor for
 * a restart.
 */
#include "platform/gtk/gtk_process.hpp"

#include <span>

#include "desktop/launch_mode.hpp"
#include "support/program_file.hpp"

namespace tovira::platform::gtk {

void GtkProcess::request_exit(int code) {
  framework_.post_to_main([this, code] { framework_.exit(code); });
}

Status GtkProcess::request_restart() {
  auto program = support::program_file();
  if (program.empty()) return fail("cannot find the running program");
  // Skips the program name; an empty argv has none to skip.
  auto args = desktop::restart_arguments(std::span(argv_).subspan(argv_.empty() ? 0 : 1));
  // If this fails, the running program stays up.
  if (auto started = support::start_after_exit(program, args); !started) return started;
  request_exit(0);
  return {};
}

}  // namespace tovira::platform::gtk
