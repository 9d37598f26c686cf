#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

constexpr const char* kPage = "<!doctype html><title>Page</title><body>app</body>";

class WindowDestruction : public WebKitTest {
 protected:
  void SetUp() override {
    WebKitTest::SetUp();
    if (IsSkipped()) return;
    serve("/index.html", "text/html", kPage);
    framework_->set_window_event_handler([this](std::string_view label, WindowEvent event) {
      if (event == WindowEvent::Destroyed) destroyed_.emplace_back(label);
      return CloseDecision::Allow;
    });
  }
  std::vector<std::string> destroyed_;
};

// A sticky note closes itself: its page asks the host, and the host destroys the calling
// window from inside that very call (the bridge's signal handler of the same window).
TEST_F(WindowDestruction, APageCallMayDestroyItsOwnWindow) {
  framework_->set_invoke_handler([this](Invocation call, Reply reply) {
    if (call.name == "echo") return reply(Json(call.window_label));
    auto destroyed = framework_->destroy(call.window_label);
    reply(destroyed ? Result<Json>(nullptr) : fail(destroyed.error()));
  });
  WebKitWebView* note = open_window("sticky-a", "index.html");
  WebKitWebView* other = open_window("sticky-b", "index.html");
  run_js(note, R"(window.__TOVIRA_HOST__.invoke("close_sticky_note", {}); return true;)");
  EXPECT_TRUE(spin_until([&] { return !framework_->window_exists("sticky-a"); }));
  EXPECT_EQ(destroyed_, std::vector<std::string>{"sticky-a"}) << "the label outlives the window";
  // The freed window is gone for good and the others carry on.
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(2));
  EXPECT_EQ(run_js(other, R"(return await window.__TOVIRA_HOST__.invoke("echo", {});)"),
            R"("sticky-b")");
  EXPECT_EQ(framework_->exit_requested(), std::nullopt);
}

// A page closing itself: the view's "close" handler asks the policy and destroys the window.
TEST_F(WindowDestruction, ClosingTheLastWindowFromItsOwnHandlerEndsTheLoop) {
  WebKitWebView* view = open_window("sticky-a", "index.html");
  run_js(view, "window.close(); return true;");
  EXPECT_TRUE(spin_until([&] { return !destroyed_.empty(); }));
  EXPECT_EQ(destroyed_, std::vector<std::string>{"sticky-a"});
  EXPECT_FALSE(framework_->window_exists("sticky-a"));
  EXPECT_EQ(framework_->exit_requested(), 0);
}

class MainThread : public WebKitTest {};

TEST_F(MainThread, PostedTasksRunLaterOnTheMainThreadInOrder) {
  const auto main_id = std::this_thread::get_id();
  std::vector<int> order;
  std::set<std::thread::id> ran_on;
  bool ran_inside_post = false;
  bool posted = false;
  int code = framework_->run([&] {
    framework_->post_to_main([&] { ran_inside_post = !posted; });
    posted = true;
    std::thread worker([&] {
      for (int i = 0; i < 50; ++i)
        framework_->post_to_main([&, i] {
          order.push_back(i);
          ran_on.insert(std::this_thread::get_id());
        });
      framework_->exit(3);  // from a worker: reaches the loop after the tasks above
    });
    worker.join();
  });
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(ran_inside_post) << "a post from the main thread must not run at once";
  ASSERT_EQ(order.size(), 50u);
  EXPECT_TRUE(std::ranges::is_sorted(order));
  EXPECT_EQ(ran_on, std::set<std::thread::id>{main_id});
}

TEST_F(MainThread, PostsAfterTheLoopEndedNeverRun) {
  serve("/index.html", "text/html", kPage);
  open_window("main", "index.html");
  std::atomic<bool> pending_ran{false};
  ASSERT_EQ(framework_->run([&] {
    framework_->post_to_main([&] { pending_ran = true; });  // queued behind the exit
    framework_->exit(0);
  }),
            0);
  // A worker answering late (a command reply, progress, opening a window) must not get the
  // main context for itself and run toolkit code on its own thread.
  std::atomic<bool> ran{false};
  std::atomic<bool> accepted{true};
  std::thread worker([&] { accepted = framework_->post_to_main([&] { ran = true; }); });
  worker.join();
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(1));
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(pending_ran) << "what was still queued at the end is dropped";
}

TEST_F(MainThread, WindowOperationsFromAnotherThreadAreRefused) {
  serve("/index.html", "text/html", kPage);
  open_window("main", "index.html");
  Status shown;
  bool exists = true;
  std::thread worker([&] {
    shown = framework_->show("main");
    exists = framework_->window_exists("main");
  });
  worker.join();
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "window operations run on the main thread only");
  EXPECT_FALSE(exists);
  EXPECT_EQ(framework_->is_visible("main"), false) << "the main thread still may";
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
