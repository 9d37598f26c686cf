#include "platform/gtk/page_bridge.hpp"

#include <atomic>
#include <memory>

#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/bridge_scripts.hpp"
#include "platform/gtk/main_thread.hpp"

namespace tovira::platform::gtk {

namespace {

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                const std::string& allow) {
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               allow_list, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                     nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Holds the WebKit reply until it is answered on the main thread. WebKit objects are only
// touched there: the references are released on the main thread, never by a task that the
// closed queue refused (that one is destroyed on a worker). A posted answer keeps this alive,
// so the release always comes after it. A main-thread command answers from inside the page's
// call: then the answer goes to WebKit at once rather than one loop iteration later.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
               std::shared_ptr<MainQueue> main)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_(std::move(main)) {}
  ~PendingReply() {
    on_main(*main_, [reply = reply_, context = context_, answered = claimed_.load()] {
      if (!answered) webkit_script_message_reply_return_error_message(reply, "no answer");
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  bool claim() { return !claimed_.exchange(true); }

  void answer(Result<Json> result) {
    on_main(*main_, [self = shared_from_this(), result = std::move(result)] {
      if (!result) {
        webkit_script_message_reply_return_error_message(self->reply_, result.error().c_str());
        return;
      }
      std::string text = result->dump(-1, ' ', false, Json::error_handler_t::replace);
      JSCValue* value = jsc_value_new_string(self->context_, text.c_str());
      webkit_script_message_reply_return_value(self->reply_, value);
      g_object_unref(value);
    });
  }

 private:
  // Runs `task` now when on the main thread with the loop still going, else queues it there.
  static void on_main(MainQueue& main, MainQueue::Task task) {
    if (main.on_main_thread() && main.is_open())
      task();
    else
      main.post(std::move(task));
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<MainQueue> main_;
  std::atomic<bool> claimed_{false};
};

}  // namespace

Reply make_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                 std::shared_ptr<MainQueue> main) {
  auto pending = std::make_shared<PendingReply>(reply, context, std::move(main));
  return [pending](Result<Json> result) {
    if (pending->claim()) pending->answer(std::move(result));
  };
}

PageBridge::PageBridge(const AppOrigin& origin, std::string label, CallSink on_call,
                       std::shared_ptr<MainQueue> main)
    : manager_(webkit_user_content_manager_new()),
      label_(std::move(label)),
      on_call_(std::move(on_call)),
      main_(std::move(main)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager_.get(), kBridgeHandler, kBridgeWorld);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  handler_id_ = g_signal_connect(manager_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  add_script(manager_.get(), page_world_script(origin.origin()), nullptr, origin.allow_pattern());
  add_script(manager_.get(), bridge_world_script(origin.origin()), kBridgeWorld,
             origin.allow_pattern());
}

PageBridge::~PageBridge() {
  g_signal_handler_disconnect(manager_.get(), handler_id_);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  Reply answer = make_reply(reply, jsc_value_get_context(value), bridge->main_);
  if (!jsc_value_is_string(value)) {
    answer(fail("invalid message: not a string"));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto call = parse_bridge_message(text);
  g_free(text);
  if (!call) {
    answer(fail(call.error()));
    return TRUE;
  }
  bridge->on_call_(Invocation{bridge->label_, std::move(call->name), std::move(call->args)},
                   std::move(answer));
  return TRUE;
}

}  // namespace tovira::platform::gtk
