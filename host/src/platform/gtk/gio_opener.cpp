/*
 * Checks that a text parses as a URI, then gives it to the desktop's default handler and passes on
 * GIO's message when the launch fails.
 */
#include "platform/gtk/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/gtk/library_preload.hpp"

namespace tovira::platform::gtk {

Status GioOpener::open_url(std::string_view url) {
  std::string text(url);
  // Refused here, so a malformed text never reaches a handler.
  if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return fail("invalid URL: " + text);
  GAppLaunchContext* context = g_app_launch_context_new();
  leave_preload_out(context);
  GError* error = nullptr;
  bool launched = g_app_info_launch_default_for_uri(text.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) {
    std::string message = error ? error->message : "no handler";
    g_clear_error(&error);
    return fail(message);
  }
  return {};
}

}  // namespace tovira::platform::gtk
