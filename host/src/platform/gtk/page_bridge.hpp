#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/framework.hpp"
#include "platform/gtk/app_origin.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_thread.hpp"

namespace tovira::platform::gtk {

// The bridge of one view: the scripts for the app origin in its content manager, and the calls
// that the web process extension relays from them. It knows its window's label because no other
// view shares it.
class PageBridge {
 public:
  // `on_call` gets every well-formed call; malformed ones are answered here.
  using CallSink = std::function<void(Invocation, Reply)>;
  PageBridge(const AppOrigin& origin, std::string label, CallSink on_call,
             std::shared_ptr<MainQueue> main);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  WebKitUserContentManager* content_manager() const { return manager_.get(); }
  // Handles a message from the extension in `view`'s web process; false when it is not a call.
  bool receive(WebKitWebView* view, WebKitUserMessage* message);
  // Hands one event to the page's listeners; false when the view shows no page of the app.
  bool deliver(WebKitWebView* view, const std::string& detail) const;
  // Hands one event to the page, then `done` gets whether a listener of the page took it, on
  // the main thread from a later iteration: false without a page of the app, or when no answer
  // came (its web process gone). Without a page the answer goes through the main queue and is
  // dropped once that has closed; WebKit's answer may still come after.
  void ask(WebKitWebView* view, const std::string& detail,
           std::function<void(bool heard)> done) const;

 private:
  bool shows_app_page(WebKitWebView* view) const;

  GObjectRef<WebKitUserContentManager> manager_;
  AppOrigin origin_;
  std::string label_;
  CallSink on_call_;
  std::shared_ptr<MainQueue> main_;
};

// Wraps a WebKit call message so that it can be answered once from any thread; an unanswered
// call is rejected when the last copy goes away. The answer reaches WebKit through `main`;
// once that queue is closed the call is left alone (the program is ending).
Reply make_reply(WebKitUserMessage* call, std::shared_ptr<MainQueue> main);

}  // namespace tovira::platform::gtk
