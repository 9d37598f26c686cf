#include "platform/gtk/page_bridge.hpp"

#include <atomic>
#include <memory>

#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/bridge_protocol.hpp"
#include "platform/gtk/bridge_scripts.hpp"
#include "platform/gtk/main_thread.hpp"

namespace tovira::platform::gtk {

namespace {

void add_page_script(WebKitUserContentManager* manager, const std::string& source,
                     const std::string& allow) {
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Holds the WebKit call until it is answered on the main thread. WebKit objects are only
// touched there: the reference is released on the main thread, never by a task that the
// closed queue refused (that one is destroyed on a worker). A posted answer keeps this alive,
// so the release always comes after it. A main-thread command answers from inside the page's
// call: then the answer goes to WebKit at once rather than one loop iteration later.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitUserMessage* call, std::shared_ptr<MainQueue> main)
      : call_(WEBKIT_USER_MESSAGE(g_object_ref(call))), main_(std::move(main)) {}
  ~PendingReply() {
    on_main(*main_, [call = call_, answered = claimed_.load()] {
      if (!answered) send(call, false, "no answer");
      g_object_unref(call);
    });
  }

  bool claim() { return !claimed_.exchange(true); }

  void answer(Result<Json> result) {
    on_main(*main_, [self = shared_from_this(), result = std::move(result)] {
      if (!result) return send(self->call_, false, result.error());
      send(self->call_, true, result->dump(-1, ' ', false, Json::error_handler_t::replace));
    });
  }

 private:
  // GVariant strings must be UTF-8; an error text (a path, a system message) may not be.
  static void send(WebKitUserMessage* call, bool ok, const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    webkit_user_message_send_reply(
        call, webkit_user_message_new(kReplyMessage, g_variant_new("(bs)", ok, valid)));
    g_free(valid);
  }

  // Runs `task` now when on the main thread with the loop still going, else queues it there.
  static void on_main(MainQueue& main, MainQueue::Task task) {
    if (main.on_main_thread() && main.is_open())
      task();
    else
      main.post(std::move(task));
  }

  WebKitUserMessage* call_;
  std::shared_ptr<MainQueue> main_;
  std::atomic<bool> claimed_{false};
};

}  // namespace

Reply make_reply(WebKitUserMessage* call, std::shared_ptr<MainQueue> main) {
  auto pending = std::make_shared<PendingReply>(call, std::move(main));
  return [pending](Result<Json> result) {
    if (pending->claim()) pending->answer(std::move(result));
  };
}

PageBridge::PageBridge(const AppOrigin& origin, std::string label, CallSink on_call,
                       std::shared_ptr<MainQueue> main)
    : manager_(webkit_user_content_manager_new()),
      origin_(origin),
      label_(std::move(label)),
      on_call_(std::move(on_call)),
      main_(std::move(main)) {
  add_page_script(manager_.get(), page_world_script(origin.origin()), origin.allow_pattern());
}

bool PageBridge::shows_app_page(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && origin_.contains(uri);
}

bool PageBridge::deliver(WebKitWebView* view, const std::string& detail) const {
  if (!shows_app_page(view)) return false;
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(kEventMessage, g_variant_new_string(detail.c_str())), nullptr,
      nullptr, nullptr);
  return true;
}

void PageBridge::ask(WebKitWebView* view, const std::string& detail,
                     std::function<void(bool heard)> done) const {
  using Done = std::function<void(bool)>;
  if (!shows_app_page(view)) {
    main_->post([done = std::move(done)] { done(false); });
    return;
  }
  // WebKit keeps the view alive until the callback has run.
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(kAskingEventMessage, g_variant_new_string(detail.c_str())),
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        WebKitUserMessage* reply =
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        GVariant* body = reply ? webkit_user_message_get_parameters(reply) : nullptr;
        bool heard = body && g_strcmp0(webkit_user_message_get_name(reply), kHeardMessage) == 0 &&
                     g_variant_is_of_type(body, G_VARIANT_TYPE_BOOLEAN) &&
                     g_variant_get_boolean(body);
        if (reply) g_object_unref(reply);
        (*done)(heard);
      },
      new Done(std::move(done)));
}

bool PageBridge::receive(WebKitWebView* view, WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), kCallMessage) != 0) return false;
  Reply answer = make_reply(message, main_);
  // The extension only serves the app's pages; the view's page is checked here as well.
  if (!shows_app_page(view)) {
    answer(fail("not a page of the app"));
    return true;
  }
  GVariant* body = webkit_user_message_get_parameters(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE_STRING)) {
    answer(fail("invalid message: not a string"));
    return true;
  }
  auto call = parse_bridge_message(g_variant_get_string(body, nullptr));
  if (!call) {
    answer(fail(call.error()));
    return true;
  }
  on_call_(Invocation{label_, std::move(call->name), std::move(call->args)}, std::move(answer));
  return true;
}

}  // namespace tovira::platform::gtk
