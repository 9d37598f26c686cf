#include "platform/gtk/gtk_process.hpp"

#include <glib.h>
#include <unistd.h>

namespace tovira::platform::gtk {

void GtkProcess::request_exit(int code) {
  framework_.post_to_main([this, code] { framework_.exit(code); });
}

Status GtkProcess::request_restart() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return fail("cannot find the running program");
  // The new process waits until this one is gone; otherwise it would find this instance
  // still running and hand itself over to it.
  std::string wait = "while kill -0 " + std::to_string(getpid()) +
                     " 2>/dev/null; do sleep 0.1; done; exec \"$0\" \"$@\"";
  std::vector<std::string> words{"/bin/sh", "-c", wait, exe};
  g_free(exe);
  for (std::size_t i = 1; i < argv_.size(); ++i) words.push_back(argv_[i]);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::string message = error->message;
    g_clear_error(&error);
    return fail(message);
  }
  request_exit(0);
  return {};
}

}  // namespace tovira::platform::gtk
