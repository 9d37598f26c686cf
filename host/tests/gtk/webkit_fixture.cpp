/*
 * Runs a real GTK framework under test on the test's own thread. Loads, script results and close
 * requests arrive as main loop events, so the helpers start something and then turn the loop by
 * hand through spin_until until its callback has set a flag. Pages come from a map read at each
 * request, so a test serves them before it opens a window on them.
 */
#include "webkit_fixture.hpp"

#include <glib/gstdio.h>

namespace tovira::platform::gtk::testing {

// The condition is tested before the loop is turned, so one that already holds returns true at
// once. Iterations do not block; the 1 ms sleep only stops an idle loop from spinning the
// processor. The guard is looked at between iterations and cannot interrupt a callback.
bool spin_until(const std::function<bool()>& done, std::chrono::seconds guard) {
  auto give_up = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

std::string run_js(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
          out->text = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          char* json = jsc_value_to_json(value, 0);
          // A value with no JSON form, such as undefined, gives null here. A script's string keeps
          // its JSON quotes, so returning 'yes' yields "yes" with the quotes included.
          out->text = json ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  if (!spin_until([&] { return outcome.done; })) return "error: timed out";
  return outcome.text;
}

TempDir::TempDir(const char* base) {
  if (base && g_file_test(base, G_FILE_TEST_IS_DIR)) {
    g_autofree gchar* pattern = g_build_filename(base, "tovira-gtk-XXXXXX", nullptr);
    // g_mkdtemp replaces the X's in place, so afterwards pattern holds the real path. If it fails,
    // control falls through to the system's temporary folder.
    if (g_mkdtemp(pattern)) {
      path_ = pattern;
      return;
    }
  }
  g_autofree gchar* made = g_dir_make_tmp("tovira-gtk-XXXXXX", nullptr);
  path_ = made;
}

TempDir::~TempDir() {
  std::string command = "rm -rf '" + path_ + "'";
  if (std::system(command.c_str()) != 0) return;
}

void WebKitTest::SetUp() {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  dir_ = std::make_unique<TempDir>();
  BackendOptions options;
  options.app_id = "test.tovira";
  options.product_name = "Tovira";
  options.version = "0.15.0";
  options.serve_asset = [this](std::string_view path) {
    std::lock_guard lock(mutex_);
    auto query = path.find('?');
    // Without a '?' the position is npos and the whole path is the key; "/login?a=1" looks up
    // "/login".
    auto found = pages_.find(path.substr(0, query));
    if (found == pages_.end()) return assets::AssetResponse{404, "text/plain", {}, "missing"};
    return found->second;
  };
  framework_ = std::make_unique<GtkFramework>(options, *AppOrigin::make(""), dir_->path() + "/data",
                                              dir_->path() + "/cache");
  ASSERT_TRUE(framework_->initialize());
  framework_->set_invoke_handler([this](Invocation call, Reply reply) {
    {
      // The lock covers only the recording and is released before any reply goes out.
      std::lock_guard lock(mutex_);
      calls_.push_back({call.window_label, call.name, call.args});
    }
    if (call.name == "echo") return reply(Json{{"label", call.window_label}, {"args", call.args}});
    reply(fail("Command " + call.name + " not found"));
  });
  framework_->set_window_event_handler([this](std::string_view label, WindowEvent event) {
    if (event != WindowEvent::CloseRequested) return CloseDecision::Allow;
    closes_.emplace_back(label);
    return close_decision_;
  });
}

void WebKitTest::TearDown() {
  // The framework goes while its data folder still exists, and the loop then drains what its
  // destruction queued, for two seconds at most.
  framework_.reset();
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(2));
}

void WebKitTest::serve(std::string path, std::string content_type, std::string body,
                       std::vector<assets::Header> headers) {
  std::lock_guard lock(mutex_);
  pages_[std::move(path)] = {200, std::move(content_type), std::move(headers), std::move(body)};
}

void WebKitTest::wait_loaded(WebKitWebView* view) {
  bool finished = false;
  gulong id = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
      }),
      &finished);
  EXPECT_TRUE(spin_until([&] { return finished; }));
  // The handler writes to a local variable, so it must be gone before this returns.
  g_signal_handler_disconnect(view, id);
}

WebKitWebView* WebKitTest::open_window(const std::string& label, const std::string& page) {
  WindowSpec spec{.label = label, .page = page, .title = "Tovira", .visible = false};
  EXPECT_TRUE(framework_->create_window(spec));
  WebKitWebView* view = framework_->webview(label);
  wait_loaded(view);
  return view;
}

std::vector<WebKitTest::Call> WebKitTest::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace tovira::platform::gtk::testing
