// Web process extension of the invoke bench only: gives the page a microsecond clock,
// __toviraBenchClock() in milliseconds. WebKit coarsens performance.now() to 1 ms, too coarse
// to time one bridge call.
#include <webkit2/webkit-web-extension.h>

static double now_ms(void) {
  return (double)g_get_monotonic_time() / 1000.0;
}

static void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page,
                                     WebKitFrame* frame, gpointer data) {
  (void)page;
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* clock = jsc_value_new_function(context, "__toviraBenchClock", G_CALLBACK(now_ms), NULL,
                                           NULL, G_TYPE_DOUBLE, 0);
  jsc_context_set_value(context, "__toviraBenchClock", clock);
  g_object_unref(clock);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  (void)extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), NULL);
}
