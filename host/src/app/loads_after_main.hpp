#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/framework.hpp"

namespace tovira::app {

// How long after the set-up the pages made at start wait at most for the main window's page.
inline constexpr std::chrono::milliseconds kLoadsAfterMainFallback{4000};
// How long after main's page has finished loading they wait: the page paints its first view
// only after its load (its entry script awaits the language's texts first).
inline constexpr std::chrono::milliseconds kLoadsAfterMainSettle{600};

// The pages made at start that the main window's first paint does not need (the hidden quick
// search) start loading shortly after main's page has finished loading, or after the fall-back
// when it never does: on a small machine their web processes would compete with main's.
// Main thread only; the framework and this object outlive the event loop.
class LoadsAfterMain {
 public:
  // `label`'s window was made with `load_when_asked`; once released it loads at once.
  void add(platform::Framework& framework, std::string label);
  // The set-up is done: the fall-back starts, or with no main window the pages load now.
  void start(platform::Framework& framework, bool main_exists);
  // Main's page has finished loading (each time it does): the settle time starts, once.
  void main_loaded(platform::Framework& framework);
  // Every waiting page starts loading, and every later one at once. Idempotent.
  void release(platform::Framework& framework);

 private:
  bool released_ = false;
  bool settling_ = false;
  std::vector<std::string> waiting_;
};

}  // namespace tovira::app
