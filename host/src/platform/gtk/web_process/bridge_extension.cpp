// Loaded by WebKit into each web process. It gives the app's own pages a channel to the host
// made of WebKit user messages: the host's process then never needs a JavaScript engine of its
// own, which WebKit's script messages and script evaluation would start there.
//   page -> host  "tovira:call"  (s) the call's JSON text; the reply is "tovira:reply" (bs)
//   host -> page  "tovira:event" (s) the event's JSON text, dispatched on the page's document
//   host -> page  "tovira:asking-event" (s) the same, answered "tovira:heard" (b): whether a
//                 listener of the page took it
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/bridge_protocol.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr char kMainFrameKey[] = "tovira-main-frame";

struct Extension {
  WebKitWebExtension* extension;
  std::string origin;
};

// Only the main frame of a page of the app's own origin gets the channel or the events.
bool is_app_frame(const Extension& self, WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  return webkit_frame_is_main_frame(frame) && uri && origin_of(uri) == self.origin;
}

void call_with_string(JSCValue* function, const char* text) {
  JSCValue* result = jsc_value_function_call(function, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

// The page's promise of one call, settled when the host's reply arrives.
struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;

  void settle(bool ok, const char* text) {
    call_with_string(ok ? resolve : reject, text);
    g_object_unref(resolve);
    g_object_unref(reject);
    delete this;
  }
};

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (!reply) {
    call->settle(false, error ? error->message : "no answer");
    g_clear_error(&error);
    return;
  }
  GVariant* body = webkit_user_message_get_parameters(reply);
  if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(bs)"))) {
    gboolean ok = FALSE;
    const char* text = nullptr;
    g_variant_get(body, "(b&s)", &ok, &text);
    call->settle(ok, text);
  } else {
    call->settle(false, "malformed answer");
  }
  g_object_unref(reply);
}

struct PageChannel {
  Extension* self;
  guint64 page_id;
};

void send_call(const char* text, JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto* channel = static_cast<PageChannel*>(data);
  auto* call = new PendingCall{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  WebKitWebPage* page = webkit_web_extension_get_page(channel->self->extension, channel->page_id);
  if (!page || !text) return call->settle(false, "the page is closing");
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kCallMessage, g_variant_new_string(text)), nullptr, on_reply,
      call);
}

// Defines `post(text) -> Promise<string>` on the app page's window; the host's bridge script,
// the first to run there, takes it away.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  auto* self = static_cast<Extension*>(data);
  if (!is_app_frame(*self, frame)) return;
  // Kept for the host's events (the page's own look-up of its main frame is deprecated).
  g_object_set_data_full(G_OBJECT(page), kMainFrameKey, g_object_ref(frame), g_object_unref);
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* send = jsc_value_new_function(
      context, nullptr, G_CALLBACK(send_call), new PageChannel{self, webkit_web_page_get_id(page)},
      [](gpointer p) { delete static_cast<PageChannel*>(p); }, G_TYPE_NONE, 3, G_TYPE_STRING,
      JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* wrap = jsc_context_evaluate(
      context,
      "((P, S) => (send) => (text) => new P((resolve, reject) => send(S(text), resolve, reject)))"
      "(Promise, String)",
      -1);
  JSCValue* post = jsc_value_function_call(wrap, JSC_TYPE_VALUE, send, G_TYPE_NONE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kNativeGlobal, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        post);
  g_object_unref(global);
  g_object_unref(post);
  g_object_unref(wrap);
  g_object_unref(send);
  g_object_unref(context);
}

// Hands the event to the page's listeners; true when one of them took it (cancelled it).
bool dispatch_event(const Extension& self, WebKitWebPage* page, WebKitUserMessage* message) {
  GVariant* body = webkit_user_message_get_parameters(message);
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), kMainFrameKey));
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE_STRING) || !frame ||
      !is_app_frame(self, frame))
    return false;
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* dispatch = jsc_context_evaluate(context,
                                            "(detail) => !document.dispatchEvent(new CustomEvent("
                                            "\"tovira:host-event\", { detail, cancelable: true }))",
                                            -1);
  JSCValue* taken = jsc_value_function_call(dispatch, G_TYPE_STRING,
                                            g_variant_get_string(body, nullptr), G_TYPE_NONE);
  bool heard = taken && jsc_value_is_boolean(taken) && jsc_value_to_boolean(taken);
  if (taken) g_object_unref(taken);
  g_object_unref(dispatch);
  g_object_unref(context);
  return heard;
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<Extension*>(data);
  const char* name = webkit_user_message_get_name(message);
  bool asking = g_strcmp0(name, kAskingEventMessage) == 0;
  if (!asking && g_strcmp0(name, kEventMessage) != 0) return FALSE;
  bool heard = dispatch_event(*self, page, message);
  // Only an asking event waits for an answer.
  if (asking)
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kHeardMessage, g_variant_new_boolean(heard)));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), data);
}

}  // namespace

}  // namespace tovira::platform::gtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  using namespace tovira::platform::gtk;
  auto* variant = const_cast<GVariant*>(data);
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE_STRING)) return;
  // Lives as long as the web process.
  auto* self = new Extension{extension, g_variant_get_string(variant, nullptr)};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), self);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), self);
}
