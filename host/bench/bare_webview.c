/* The baseline the host is measured against: one GTK 3 window with one WebKitGTK view on a URL,
 * the same size as the host's main window, and nothing else.
 *
 *   bare_webview URL [--compositing off|default]
 *
 * --compositing off sets the view's hardware acceleration policy to "never", as the host does on
 * a machine without a usable GPU; default leaves WebKit's own choice. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: bare_webview URL [--compositing off|default]\n");
    return 2;
  }
  gboolean compositing_off = argc >= 4 && !strcmp(argv[2], "--compositing") &&
                             !strcmp(argv[3], "off");
  gtk_init(NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tovira");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  WebKitSettings* settings = webkit_settings_new();
  if (compositing_off)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
