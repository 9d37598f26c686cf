#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gtk/gtk_framework.hpp"

namespace tovira::platform::gtk::testing {

// Spins the default main loop until `done` holds; gives up after a generous guard so a
// broken build fails instead of hanging.
bool spin_until(const std::function<bool()>& done,
                std::chrono::seconds guard = std::chrono::seconds(20));

// Runs an async function body in a view's page world and returns its JSON result text,
// or "error: <message>" when the script threw.
std::string run_js(WebKitWebView* view, const std::string& body);

// A temporary folder removed with the object; in `base` when given and usable.
class TempDir {
 public:
  explicit TempDir(const char* base = nullptr);
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A real GTK framework with pages served from a map, and a recording invoke handler that
// answers like the core: "echo" resolves with its call, anything else is not found.
class WebKitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void serve(std::string path, std::string content_type, std::string body,
             std::vector<assets::Header> headers = {});
  // Creates a window on `page` and waits until its load finished.
  WebKitWebView* open_window(const std::string& label, const std::string& page);
  void wait_loaded(WebKitWebView* view);

  struct Call {
    std::string label;
    std::string name;
    Json args;
  };
  std::vector<Call> calls();

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<GtkFramework> framework_;
  std::vector<std::string> closes_;
  CloseDecision close_decision_ = CloseDecision::Prevent;

 private:
  std::mutex mutex_;
  std::map<std::string, assets::AssetResponse, std::less<>> pages_;
  std::vector<Call> calls_;
};

}  // namespace tovira::platform::gtk::testing
