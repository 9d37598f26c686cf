/* The baseline the host is measured against: one GTK 3 window with one WebKitGTK view on a URL,
 * the same size as the host's main window, and nothing else.
 *
 *   bare_webview URL [--compositing off|default] [--windows N [--share]]
 *
 * --compositing off sets the view's hardware acceleration policy to "never", as the host does on
 * a machine without a usable GPU; default leaves WebKit's own choice. --windows N opens N such
 * windows on the URL; with --share the views after the first are related to it, so that they
 * share its web process instead of starting one each. */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static GtkWidget* open_window(const char* url, WebKitSettings* settings, WebKitWebView* related) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tovira");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* view = related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                           "related-view", related, NULL)
                            : webkit_web_view_new_with_settings(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  return view;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: bare_webview URL [--compositing off|default] [--windows N [--share]]\n");
    return 2;
  }
  gboolean compositing_off = FALSE, share = FALSE;
  int windows = 1;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "--compositing") && i + 1 < argc)
      compositing_off = !strcmp(argv[++i], "off");
    else if (!strcmp(argv[i], "--windows") && i + 1 < argc)
      windows = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--share"))
      share = TRUE;
  }
  gtk_init(NULL, NULL);
  WebKitSettings* settings = webkit_settings_new();
  if (compositing_off)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitWebView* first = WEBKIT_WEB_VIEW(open_window(argv[1], settings, NULL));
  for (int i = 1; i < windows; ++i) open_window(argv[1], settings, share ? first : NULL);
  g_object_unref(settings);
  gtk_main();
  return 0;
}
