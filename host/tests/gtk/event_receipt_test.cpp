// Whether a window's page took a host event: the same cases against the fake framework and the
// real WebKitGTK pages, so that the core's tests on the fake keep meaning what pages do.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/fake/fake_backend.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform {

// Found by gtest next to the type.
void PrintTo(EventReceipt receipt, std::ostream* os) {
  *os << (receipt == EventReceipt::Heard     ? "Heard"
          : receipt == EventReceipt::Unheard ? "Unheard"
                                             : "WindowGone");
}

}  // namespace tovira::platform

namespace tovira::platform::gtk::testing {
namespace {

constexpr const char* kPage = "<!doctype html><title>Page</title><body>app</body>";

// Pages that subscribe as the app's pages do, on the fake or on WebKitGTK.
class EventReceiptTest : public WebKitTest {
 protected:
  void SetUp() override {
    WebKitTest::SetUp();
    if (IsSkipped()) return;
    serve("/index.html", "text/html", kPage);
    // Subscribing asks the host first; the core agrees for the app's windows.
    auto agree = [](Invocation, Reply reply) { reply(Json(nullptr)); };
    framework_->set_invoke_handler(agree);
    if (fake()) {
      fake_ = std::make_unique<fake::FakeFramework>(std::make_shared<fake::FakeWorld>());
      fake_->set_invoke_handler(agree);
    }
  }

  virtual bool fake() const { return false; }
  Framework& framework() { return fake_ ? static_cast<Framework&>(*fake_) : *framework_; }

  void open(const std::string& label) {
    if (fake_)
      ASSERT_TRUE(fake_->create_window({.label = label, .page = "index.html"}));
    else
      open_window(label, "index.html");
  }

  void listen(const std::string& label, const std::string& event) {
    if (fake_) {
      fake_->listen(label, event);
      fake_->run_posted();
      return;
    }
    ASSERT_EQ(page_js(label, "const event = " + Json(event).dump() + R"(;
        ((window.unlisten ??= {})[event] ??= []).push(await window.__TOVIRA_HOST__.listen(
            event, (e) => (window.got ??= []).push(e)));
        return true;)"),
              "true");
  }

  void unlisten(const std::string& label, const std::string& event) {
    if (fake_) return fake_->unlisten(label, event);
    ASSERT_EQ(page_js(label, "window.unlisten[" + Json(event).dump() + "].pop()(); return true;"),
              "true");
  }

  // What the page's listeners got, as {"event", "payload"} objects.
  Json heard_by(const std::string& label) {
    if (fake_) {
      Json got = Json::array();
      auto window = fake_->window(label);
      // Each listener of the page gets its own copy.
      for (const auto& [event, payload] : window->events)
        if (auto listeners = window->listening.find(event); listeners != window->listening.end())
          for (int n = 0; n < listeners->second; ++n)
            got.push_back({{"event", event}, {"payload", payload}});
      return got;
    }
    return Json::parse(page_js(label, "return window.got ?? [];"));
  }

  // Emits and lets the main thread run until the receipt; `meanwhile` runs right after the
  // emit, before the page can answer.
  std::optional<EventReceipt> emit(const std::string& label, const std::string& event,
                                   const Json& payload,
                                   const std::function<void()>& meanwhile = {}) {
    auto got = std::make_shared<std::optional<EventReceipt>>();
    auto calls = std::make_shared<int>(0);
    framework().emit_to_page(label, event, payload, [got, calls](EventReceipt receipt) {
      ++*calls;
      *got = receipt;
    });
    EXPECT_FALSE(got->has_value()) << "the receipt came inside the call";
    if (meanwhile) meanwhile();
    if (fake_)
      fake_->run_posted();
    else
      spin_until([&] { return got->has_value(); });
    EXPECT_LE(*calls, 1) << "more than one receipt";
    return *got;
  }

  std::string page_js(const std::string& label, const std::string& body) {
    return run_js(framework_->webview(label), body);
  }

  std::unique_ptr<fake::FakeFramework> fake_;
};

class EventReceiptContract : public EventReceiptTest,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  bool fake() const override { return std::string_view(GetParam()) == "fake"; }
};

TEST_P(EventReceiptContract, AListenerOfTheEventHearsIt) {
  open("sticky-a");
  listen("sticky-a", "desktop:other");
  listen("sticky-a", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", Json{{"n", 1}}), EventReceipt::Heard);
  EXPECT_EQ(heard_by("sticky-a"), Json::parse(R"([{"event":"desktop:ping","payload":{"n":1}}])"));
}

TEST_P(EventReceiptContract, APageWithoutAListenerOfTheEventDoesNotHearIt) {
  open("sticky-a");
  open("sticky-b");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "no listener";
  listen("sticky-a", "desktop:other");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "another event";
  listen("sticky-b", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "another window";
  listen("sticky-a", "desktop:ping");
  unlisten("sticky-a", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "unsubscribed";
  EXPECT_EQ(heard_by("sticky-b"), Json::array()) << "the other window got nothing";
}

// The page stops hearing an event only when its last listener of it goes.
TEST_P(EventReceiptContract, APageHearsWhileAnyOfItsListenersRemains) {
  open("sticky-a");
  listen("sticky-a", "desktop:ping");
  listen("sticky-a", "desktop:ping");
  unlisten("sticky-a", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", Json(1)), EventReceipt::Heard) << "one of two left";
  EXPECT_EQ(heard_by("sticky-a"), Json::parse(R"([{"event":"desktop:ping","payload":1}])"));
  unlisten("sticky-a", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "none left";
}

TEST_P(EventReceiptContract, AWindowGoneBeforeTheAnswerIsToldApart) {
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::WindowGone) << "none yet";
  open("sticky-a");
  listen("sticky-a", "desktop:ping");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr,
                 [&] { ASSERT_TRUE(framework().destroy("sticky-a")); }),
            EventReceipt::WindowGone);
  // A new window with the label is not the one that was asked.
  open("sticky-a");
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr,
                 [&] {
                   ASSERT_TRUE(framework().destroy("sticky-a"));
                   open("sticky-a");
                 }),
            EventReceipt::WindowGone);
}

INSTANTIATE_TEST_SUITE_P(Frameworks, EventReceiptContract, ::testing::Values("fake", "webkit"),
                         [](const auto& info) { return std::string(info.param); });

// What only real pages can do: lose their web process, or show no page of the app.
using PageEventReceipt = EventReceiptTest;

TEST_F(PageEventReceipt, APageWhoseWebProcessEndedDoesNotHear) {
  open("sticky-a");
  listen("sticky-a", "desktop:ping");
  WebKitWebView* view = framework_->webview("sticky-a");
  bool ended = false;
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &ended);
  webkit_web_view_terminate_web_process(view);
  ASSERT_TRUE(spin_until([&] { return ended; }));
  g_signal_handlers_disconnect_by_data(view, &ended);
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard);
}

TEST_F(PageEventReceipt, AWindowWithoutAPageOfTheAppDoesNotHear) {
  ASSERT_TRUE(framework_->create_window({.label = "sticky-waiting",
                                         .page = "index.html",
                                         .visible = false,
                                         .load_when_asked = true}));
  EXPECT_EQ(emit("sticky-waiting", "desktop:ping", nullptr), EventReceipt::Unheard)
      << "not loaded yet";
  open("sticky-a");
  listen("sticky-a", "desktop:ping");
  WebKitWebView* view = framework_->webview("sticky-a");
  webkit_web_view_load_uri(view, "about:blank");
  wait_loaded(view);
  EXPECT_EQ(emit("sticky-a", "desktop:ping", nullptr), EventReceipt::Unheard) << "about:blank";
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
