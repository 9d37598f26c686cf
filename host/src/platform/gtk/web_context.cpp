/*
 * Creates the WebKit context with its storage folders, web process module and, where asked, the
 * asset scheme and automation. With automation on, a started session is given the application's
 * name and version, and its requests for a view go to the supplied factory. Both automation
 * callbacks share one heap state, owned by the automation-started connection.
 */
#include "platform/gtk/web_context.hpp"

#include <cstdio>
#include <memory>

namespace tovira::platform::gtk {

namespace {

struct AutomationState {
  std::string product_name;
  std::string version;
  std::function<WebKitWebView*()> make_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationState*>(data)->make_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Fields that do not parse stay 0: "2.5" gives 2.5.0, and "1.4.2-beta" gives 1.4.2.
  std::sscanf(state->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Exactly one handler: the last connected one would decide which view the session gets.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

}  // namespace

GObjectRef<WebKitWebContext> make_web_context(WebContextOptions options) {
  GObjectRef<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", options.data_dir.c_str(),
                                      "base-cache-directory", options.cache_dir.c_str(), nullptr));
  GObjectRef<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Set before anything is loaded, since a web process picks up the directory and the data when it
  // starts.
  webkit_web_context_set_web_extensions_directory(context.get(),
                                                  options.web_process_module_dir.c_str());
  // The bridge module accepts only a string here and compares page origins with it; the context
  // takes over the floating variant.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context.get(), g_variant_new_string(options.app_origin.c_str()));
  if (options.serve) register_asset_scheme(context.get(), std::move(options.serve));
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    auto* state = new AutomationState{std::move(options.product_name), std::move(options.version),
                                      std::move(options.automation_view)};
    // The closure's notifier deletes the state when the handler goes, so nothing else may free it.
    g_signal_connect_data(
        context.get(), "automation-started", G_CALLBACK(on_automation_started), state,
        [](gpointer p, GClosure*) { delete static_cast<AutomationState*>(p); }, GConnectFlags{});
  }
  return context;
}

}  // namespace tovira::platform::gtk
