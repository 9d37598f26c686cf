// The page-side invoke round trip, linked only into the bench build of the program
// (bench/tovira-desktop-invoke-bench). Once the main page has its desktop bridge, a loop in the
// page calls a cheap command through the bridge, as the web client does, and times
// each call with the microsecond clock that the bench's web process extension
// (invoke_clock_extension.c) adds to the page, or else with performance.now(), whose step
// WebKit coarsens to 1 ms (the step is measured and reported). One line goes to stdout:
//   invoke-bench {"clock":"extension"|"performance.now","step":ms,"times":[ms, ...]}
// or, when a call fails, invoke-bench {"error":"..."}.
// The program then keeps running until it is ended (SIGTERM), like the real one.
// TOVIRA_BENCH_INVOKE_COMMAND names the command: take_pending_desktop_document (the default; runs
// on the main thread) or e.g. desktop_auth_session (a task on the run time).
#include "invoke_page_bench.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gtk/app_folders.hpp"
#include "platform/gtk/web_process_module.hpp"

namespace tovira::bench {
namespace {

// The page's own start-up work settles first, then warm-up calls, then the timed ones.
constexpr const char* kLoop = R"JS(
  const host = window.__TOVIRA_HOST__;
  if (!host || document.readyState !== "complete") return null;
  const fine = window.__toviraBenchClock;
  const clock = fine ?? (() => performance.now());
  let step = Infinity;
  for (let i = 0, last = clock(); i < 100000 && step === Infinity; i++) {
    const now = clock();
    if (now > last) step = now - last;
  }
  await new Promise((resolve) => setTimeout(resolve, settle));
  const times = new Array(calls);
  try {
    for (let i = 0; i < warmup; i++) await host.invoke(command, {});
    for (let i = 0; i < calls; i++) {
      const start = clock();
      await host.invoke(command, {});
      times[i] = Math.round((clock() - start) * 1000) / 1000;
    }
  } catch (error) {
    return JSON.stringify({ error: `${command}: ${error}` });
  }
  return JSON.stringify({ clock: fine ? "extension" : "performance.now", step, times });
)JS";

const char* env_text(const char* name, const char* fallback) {
  const char* text = std::getenv(name);
  return text ? text : fallback;
}

int env_count(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : fallback;
}

WebKitWebView* main_view() {
  WebKitWebView* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w && !found; w = w->next) {
    const char* role = gtk_window_get_role(GTK_WINDOW(w->data));
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
    if (role && g_str_equal(role, "main") && child && WEBKIT_IS_WEB_VIEW(child))
      found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return found;
}

gboolean try_run(gpointer);

void finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value || !jsc_value_is_string(value)) {
    // Not ready yet (no bridge, or a page still loading): look again shortly.
    if (error) g_error_free(error);
    if (value) g_object_unref(value);
    g_timeout_add(100, try_run, nullptr);
    return;
  }
  char* text = jsc_value_to_string(value);
  std::printf("invoke-bench %s\n", text);
  std::fflush(stdout);
  g_free(text);
  g_object_unref(value);
}

gboolean try_run(gpointer) {
  WebKitWebView* view = main_view();
  if (!view) return G_SOURCE_CONTINUE;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "settle", "i", env_count("TOVIRA_BENCH_INVOKE_SETTLE_MS", 1000));
  g_variant_dict_insert(&args, "warmup", "i", env_count("TOVIRA_BENCH_INVOKE_WARMUP", 500));
  g_variant_dict_insert(&args, "calls", "i", env_count("TOVIRA_BENCH_INVOKE_CALLS", 3000));
  g_variant_dict_insert(&args, "command", "s",
                        env_text("TOVIRA_BENCH_INVOKE_COMMAND", "take_pending_desktop_document"));
  webkit_web_view_call_async_javascript_function(view, kLoop, -1, g_variant_dict_end(&args),
                                                 nullptr, nullptr, nullptr, finished, nullptr);
  return G_SOURCE_REMOVE;
}

// Every web context of the program loads the clock extension into its web processes, next to
// the bridge's own module (WebKit loads the modules of one folder).
gboolean on_initialize_web_extensions(GSignalInvocationHint*, guint, const GValue* params,
                                      gpointer) {
  auto* context = WEBKIT_WEB_CONTEXT(g_value_get_object(&params[0]));
  webkit_web_context_set_web_extensions_directory(context, TOVIRA_INVOKE_CLOCK_DIR);
  return TRUE;
}

}  // namespace

void start_invoke_page_bench() {
  namespace gtk = tovira::platform::gtk;
  auto copied = gtk::write_file_atomically(
      std::string(TOVIRA_INVOKE_CLOCK_DIR) + "/tovira-bridge.so", gtk::bridge_extension_module());
  if (!copied) std::fprintf(stderr, "invoke-bench: %s\n", copied.error().c_str());
  g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  g_signal_add_emission_hook(g_signal_lookup("initialize-web-extensions", WEBKIT_TYPE_WEB_CONTEXT),
                             0, on_initialize_web_extensions, nullptr, nullptr);
  g_timeout_add(100, try_run, nullptr);
}

}  // namespace tovira::bench
