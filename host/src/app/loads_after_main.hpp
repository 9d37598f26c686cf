#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/framework.hpp"

namespace tovira::app {

// How long the pages made at start wait at most for the main window's page.
inline constexpr std::chrono::milliseconds kLoadsAfterMainFallback{4000};

// The pages made at start that the main window's first paint does not need (the hidden quick
// search) start loading once main's page has finished loading, or after the fall-back when it
// never does: on a small machine their web processes would compete with main's.
// Main thread only.
class LoadsAfterMain {
 public:
  // `label`'s window was made with `load_when_asked`; once released it loads at once.
  void add(platform::Framework& framework, std::string label);
  // Every waiting page starts loading, and every later one at once. Idempotent.
  void release(platform::Framework& framework);

 private:
  bool released_ = false;
  std::vector<std::string> waiting_;
};

}  // namespace tovira::app
