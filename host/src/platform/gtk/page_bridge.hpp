#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/framework.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_thread.hpp"

namespace tovira::platform::gtk {

class AppOrigin;

// The content manager of one view: the bridge scripts for the app origin and the native
// handler, which knows its window's label because no other view shares it.
class PageBridge {
 public:
  // `on_call` gets every well-formed call; malformed ones are answered here.
  using CallSink = std::function<void(Invocation, Reply)>;
  PageBridge(const AppOrigin& origin, std::string label, CallSink on_call,
             std::shared_ptr<MainQueue> main);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  WebKitUserContentManager* content_manager() const { return manager_.get(); }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);

  GObjectRef<WebKitUserContentManager> manager_;
  std::string label_;
  CallSink on_call_;
  std::shared_ptr<MainQueue> main_;
  gulong handler_id_ = 0;
};

// Wraps a WebKit reply so that it can be answered once from any thread; an unanswered
// reply is rejected when the last copy goes away. The answer reaches WebKit through `main`;
// once that queue is closed the reply is left alone (the program is ending).
Reply make_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                 std::shared_ptr<MainQueue> main);

}  // namespace tovira::platform::gtk
